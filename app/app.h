// The program's life: start-up in a fixed order, the loop's passes, and
// shutdown in the reverse order.
#pragma once

#include "app/game.h"

#include <SDL3/SDL.h>

struct App {
    SDL_Window* window = nullptr;  // the one window
    Game game;                     // everything the game knows
};

// Initialises SDL and SDL_ttf, opens the font, the window and the renderer,
// loads the pictures, the splat animation and slot 1's progress, and
// schedules the kids. On failure writes one line on stderr, releases what it
// created and returns false.
bool startUp(App& app);

// One pass of the loop at the clock's now: frame, present, delay.
void runLoopPass(App& app);

// Saves a last time and releases everything in reverse order of creation.
void shutDown(App& app);
