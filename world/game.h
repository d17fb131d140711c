// Everything the game knows while it runs: the loop's clock, the progress,
// the panels, Bob, the tomatoes and the kids. A plain value without SDL
// handles: it copies like an int, and a test can build one at any moment.
// The pictures it is drawn with live apart, in Pictures.
#pragma once

#include "world/bob.h"
#include "world/kids.h"
#include "world/progress.h"
#include "world/tomato.h"

#include <cstdint>
#include <random>
#include <vector>

struct Game {
    bool running = true;          // the frame loop goes on while true
    std::uint64_t lastTicks = 0;  // ms, now of the latest frame: the next frame's step is measured from it

    SaveData progress;  // points, helperCount, speedUpgrades: saved in the active slot

    bool savePanelOpen = false;
    bool shopOpen = false;
    SlotFiles slotFiles{};  // what the save folder holds, as the save-slot panel shows it

    Bob bob;
    std::vector<Tomato> tomatoes;  // thrown tomatoes, in launch order
    std::vector<Helper> helpers;   // the kids' throw timers
    std::vector<int> splatDelays;  // ms per frame of the splat animation; empty without it

    std::mt19937 rng;  // the only random engine; drawn from by Bob
};

// Puts the state into its just-started form at startTicks: panels closed,
// Bob at his start, no tomatoes, the kids scheduled from startTicks. The
// progress and the splat timing are left as they are.
void startGame(Game& g, std::uint64_t startTicks);
