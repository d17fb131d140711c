// The program's life: start-up in a fixed order, the loop's passes, and
// shutdown, which releases everything along the same one path as a failed
// start-up.
#pragma once

#include "app/picture_loads.h"
#include "render/display_scale.h"
#include "render/pictures.h"
#include "save/save_file.h"
#include "world/game.h"

#include <SDL3/SDL.h>

#include <cstdint>

// The window's size at the start, in logical pixels.
inline constexpr int kWindowW = 960;
inline constexpr int kWindowH = 540;

struct App {
    SDL_Window* window = nullptr;  // the one window
    SDL_Point logicalSize{kWindowW, kWindowH};  // logical px, the window's size as last seen
    float fittedScale = 0.0f;      // the display scale the window was last fitted to; 0: not yet
    Game game;                     // everything the game knows
    Saves saves;                   // what its saving knows
    Pictures pictures;             // what it is drawn with
    FadeRuns runs;                 // where its drawing composites fading tomatoes
    PictureLoads loads;            // pictures still being decoded; taken as they are needed
    std::uint64_t startTicks = 0;  // ms, when play began
    bool sdlStarted = false;       // SDL_Init succeeded
    bool ttfStarted = false;       // TTF_Init succeeded
};

// In a process the game started to show a copy's message box: shows the box
// and ends the process once it is closed. Nothing in any other process.
void runMessageBoxIfAsked();

// First makes sure that the console can never end the game (closed standard
// streams, a closed pipe); then that no other game runs on the save folder,
// holding its lock for the rest of the process (another game there:
// "Pelterwick is already running." on stderr and in a message box, and false
// before any window or save is touched); then initialises SDL and SDL_ttf, opens the font, the window
// and the renderer, loads the pictures, the splat animation and slot 1's
// progress, and schedules the kids. On failure writes one line on stderr,
// releases what it created and returns false.
bool startUp(App& app);

// True when some of a window with these flags can be seen: it is neither
// minimised, nor hidden, nor covered by other windows.
bool windowCanBeSeen(SDL_WindowFlags flags);

// A pass's frame at now in a window winW x winH logical pixels with these
// flags at this scale: the events and the world always, exactly as when
// drawing; the picture is composed and presented only when the window can
// be seen. Returns whether it was. A frame that cannot be seen and comes
// more than the world's longest step (kMaxStepMs) after the one before
// first plays the time between in such steps (unseen, the loop may wait
// that long between passes: see runFrames), where a late frame that is
// seen takes one step and loses the rest.
bool playFrame(Game& g, Saves& saves, Pictures& pictures, FadeRuns& runs, std::uint64_t now, int winW, int winH,
               SDL_WindowFlags flags, const WindowScale& scale = {});

// The window's size in logical pixels for this pass at the window's scale.
// When the scale is not the one the window was last fitted to (the first
// pass, a move to a display of another scale, the player's new setting),
// the window is asked for the size in its units that keeps the logical
// size it had; the frames go on at that size meanwhile. Read every pass, so
// whatever SDL's scale events announce (the window's display scale, its
// pixel size, a display's content scale) is followed by the next pass.
SDL_Point followDisplayScale(App& app, const WindowScale& scale);

// Whether a pass at now may need the splat frames: a tomato is on its way
// or on screen, a press is waiting to be handled, or kids may throw.
bool splatFramesWanted(const Game& g, std::uint64_t now, std::uint64_t startTicks, bool pressQueued);

// Makes the splat frames and their timing from the decoded animation,
// waiting for the decode if it has not finished; a no-op once made.
void awaitSplatFrames(App& app);

// The loop's pass: the frame at the clock's now, with the splat frames
// made once the pass may need them, for the window's size, scale and flags
// of this moment. Returns whether the game goes on.
bool playFrame(App& app);

// Releases everything the app holds in reverse order of creation: decodes
// still running, the pictures, the text cache, the renderer, the window,
// the font, SDL_ttf and SDL, each only if it was made. The one release path
// of a failed start-up and of shutdown.
void releaseAll(App& app);

// Saves a last time, ends the save writer and releases everything; false
// when that last save failed (its line is on stderr).
bool shutDown(App& app);
