// Pelterwick: throw tomatoes at Bob. Takes no arguments; opens its assets
// from the working directory.
#include "app/app.h"
#include "app/device_probe.h"

#include <SDL3/SDL_main.h>

int main(int, char**) {
    runDeviceProbeIfAsked();  // the game started anew to ask for its drawing device ends here
    App app;
    if (!startUp(app)) return 1;
    while (app.game.running) runLoopPass(app);
    shutDown(app);
    return 0;
}
