// Pelterwick: throw tomatoes at Bob. Takes no arguments; opens its assets
// from the working directory.
#include "app/app.h"
#include "app/device_probe.h"
#include "app/process.h"

#include <SDL3/SDL_main.h>

int main(int, char**) {
    runDeviceProbeIfAsked();  // the game started anew to ask for its drawing device ends here
    // Before anything of the game's: a SIGTERM, SIGINT or SIGHUP from here on
    // ends the game in order, with its last save.
    catchEndSignals();
    App app;
    if (!startUp(app)) return 1;
    while (app.game.running) runLoopPass(app);
    return exitCodeAfterLastSave(shutDown(app));
}
