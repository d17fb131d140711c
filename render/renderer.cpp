// The process's one renderer.
#include "render/renderer.h"

SDL_Renderer* gRenderer = nullptr;
