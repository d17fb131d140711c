// Where a tomato's picture lies: its drawn size from the window's width and
// its frame's shape, and its rectangle centred on the tomato. What the plain
// drawing, the prepared sprites and the composited layers all place by.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL_rect.h>

inline constexpr float kSpriteWidthOfW = 0.16f;

// The tomatoes' drawn width in a window winW wide.
float spriteWidth(int winW);

// A tomato's drawn height at the drawn width spriteW, from its frame's size
// (its width when the frame has no size).
float spriteHeight(float spriteW, float frameW, float frameH);

// Where a tomato's picture of spriteW x spriteH device pixels lies, in the
// device pixels of scale (device pixels per logical pixel): centred on the
// tomato.
SDL_FRect tomatoSpriteRect(const Tomato& t, float spriteW, float spriteH, float scale);
