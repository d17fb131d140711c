// The game state's start: where everything stands when play begins.
#include "world/game.h"

void startGame(Game& g, std::uint64_t startTicks) {
    resetHelpers(g.helpers, g.progress.helperCount, startTicks);
    g.savePanelOpen = false;
    g.shopOpen = false;
    g.bob = Bob{};  // at his start, walking right
    g.bob.bobLastDecision = startTicks;
    g.lastTicks = startTicks;
    g.running = true;
    g.tomatoes.clear();
}
