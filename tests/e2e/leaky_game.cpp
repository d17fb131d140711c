// The game's start-up, loop and shutdown, exactly as app/main.cpp runs them,
// with one deliberate leak from its own code when PELTERWICK_LEAK_ONE_BLOCK
// is set. The leak-check test runs it under the end-to-end set-up, where the
// graphics and desktop libraries leave leaks of their own, and expects the
// check to pass without the leak and to fail, naming this file, with it.
#include "app/app.h"
#include "app/device_probe.h"
#include "app/frame.h"
#include "platform/frames.h"

#include <SDL3/SDL_main.h>

#include <cstdlib>

namespace {

constexpr int kLeakedInts = 64;
// Volatile: the block is allocated and lost, whatever the optimiser sees.
int* volatile gLost = nullptr;

}  // namespace

int main(int, char**) {
    runDeviceProbeIfAsked();
    App app;
    if (!startUp(app)) return 1;
    if (std::getenv("PELTERWICK_LEAK_ONE_BLOCK")) {
        gLost = new int[kLeakedInts];
        gLost = nullptr;
    }
    runFrames([&app] { return playFrame(app); }, kFrameDelayMs);
    shutDown(app);
    return 0;
}
