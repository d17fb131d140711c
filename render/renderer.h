// The renderer every drawing function draws with, created and destroyed by
// the game's start-up and shutdown.
#pragma once

#include <SDL3/SDL.h>

extern SDL_Renderer* gRenderer;
