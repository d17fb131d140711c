// Pelterwick: throw tomatoes at Bob. Takes no arguments; opens its assets
// from the working directory.
#include "app/app.h"

#include <SDL3/SDL_main.h>

int main(int, char**) {
    App app;
    if (!startUp(app)) return 1;
    while (app.game.running) runLoopPass(app);
    shutDown(app);
    return 0;
}
