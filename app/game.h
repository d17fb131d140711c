// Everything the game knows while it runs, owned by main() for the whole run
// and handed to the subsystems at fixed points of each frame. SDL handles
// that belong to the process (renderer, font, text cache) live elsewhere.
#pragma once

#include "world/kids.h"
#include "world/sprite_cache.h"
#include "world/tomatoes.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <random>
#include <vector>

struct Game {
    bool running = true;          // the frame loop goes on while true
    std::uint64_t now = 0;        // ms, SDL_GetTicks of the current frame
    std::uint64_t lastTicks = 0;  // ms, now of the previous frame
    float dt = 0;                 // s, this frame's step, at most kMaxDt

    // Progress, saved in the active slot.
    int points = 0;
    int helperCount = 0;
    int speedUpgrades = 0;

    bool savePanelOpen = false;
    bool shopOpen = false;

    // Bob's motion.
    float bobX = 100.0f;                // px, left edge
    float bobDir = 1.0f;                // +1 right, -1 left
    float bobPauseUntil = 0.0f;         // s on the now clock
    std::uint64_t bobLastDecision = 0;  // ms, now of the last turn-or-pause decision
    std::uint64_t bobLastEat = 0;       // ms, now of the last tomato that scored on him

    std::vector<Tomato> tomatoes;      // thrown tomatoes, in launch order
    std::vector<Helper> helpers;       // the kids' throw timers
    std::vector<GifFrame> splatFrames; // the splat animation; may be empty

    std::mt19937 rng;              // the only random engine; drawn from by Bob
    bool scoredThisFrame = false;  // a tomato scored during this frame's update

    SDL_Texture* bobIdleTexture = nullptr;  // "bobidle.png"
    SDL_Texture* bobEatTexture = nullptr;   // "bobeat.png"

    // Bob and the splat frames prepared for the window's size, and the layer
    // of settled tomatoes. Not game state: drawing keeps it current, so it
    // may change while the game is drawn. Released at shutdown before the
    // renderer.
    mutable SpriteCache sprites;
};

// Puts the state into its just-started form at startTicks: panels closed,
// Bob at his start, no tomatoes, the kids scheduled from startTicks.
// Counters, textures and splat frames are left as they are.
void startGame(Game& g, std::uint64_t startTicks);
