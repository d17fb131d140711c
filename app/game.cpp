// The game state's start: where everything stands when play begins.
#include "app/game.h"

#include "world/bob.h"

void startGame(Game& g, std::uint64_t startTicks) {
    resetHelpers(g, startTicks);
    g.savePanelOpen = false;
    g.shopOpen = false;
    g.bobX = kBobStartX;
    g.bobDir = 1.0f;  // walking right
    g.bobPauseUntil = 0.0f;
    g.bobLastDecision = startTicks;
    g.bobLastEat = 0;
    g.now = startTicks;
    g.lastTicks = startTicks;
    g.running = true;
    g.tomatoes.clear();
}
