// Pelterwick: throw tomatoes at Bob. Takes no arguments; opens its assets
// from the working directory.
#include "app/app.h"
#include "app/device_probe.h"
#include "app/frame.h"
#include "platform/frames.h"
#include "platform/process.h"

#include <SDL3/SDL_main.h>

namespace {

App gApp;  // for the process's whole life: in the browser it outlives main

}  // namespace

int main(int, char**) {
    runDeviceProbeIfAsked();  // the game started anew to ask for its drawing device ends here
    runMessageBoxIfAsked();   // and the one started to show a copy's message box
    // Before anything of the game's: a SIGTERM, SIGINT or SIGHUP from here on
    // ends the game in order, with its last save.
    catchEndSignals();
    if (!startUp(gApp)) return 1;
    // In the browser the page's frames go on after main has returned: the
    // game lives on with the page, which is left, never quit.
    if (!runFrames([] { return playFrame(gApp); }, kFrameDelayMs)) return 0;
    return exitCodeAfterLastSave(shutDown(gApp));
}
