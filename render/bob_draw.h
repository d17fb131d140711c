// Bob on screen: his idle or eating picture in his rectangle.
#pragma once

#include "world/bob.h"

#include <SDL3/SDL.h>

#include <cstdint>

struct Pictures;

// Draws Bob's idle or eating picture in his rectangle (logical px) in a
// frame at scale (device pixels per logical pixel): from the copy prepared
// at his size in device pixels, or the picture itself scaled while there
// is none.
void drawBob(const Bob& bob, const Pictures& pictures, std::uint64_t now, const SDL_FRect& rect,
             float scale = 1.0f);
