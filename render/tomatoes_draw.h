// The tomatoes on screen: each its splat animation's frame at a sixth of
// the window's width, faded as it fades; red squares without the animation.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

struct Pictures;

inline constexpr float kSpriteWidthOfW = 0.16f;
inline constexpr float kFallbackSquarePx = 20.0f;
inline constexpr SDL_Color kFallbackColor{220, 40, 40, 255};

// The tomatoes' drawn width in a window winW wide.
float spriteWidth(int winW);

// A tomato's drawn height at the drawn width spriteW, from its frame's size
// (its width when the frame has no size).
float spriteHeight(float spriteW, float frameW, float frameH);

// Where a tomato's picture of spriteW x spriteH device pixels lies, in the
// device pixels of scale (device pixels per logical pixel): centred on the
// tomato.
SDL_FRect tomatoSpriteRect(const Tomato& t, float spriteW, float spriteH, float scale);

// The frame a tomato shows, or nullptr when frames has none at its index.
SDL_Texture* shownFrame(const Tomato& t, const std::vector<SDL_Texture*>& frames);

// Draws every tomato straight from the splat frames (which must not be
// empty), each scaled and alpha-modulated at draw time, in launch order:
// the picture the prepared sprites reproduce, and what drawTomatoes falls
// back on when they cannot be made.
void drawTomatoesFromFrames(const std::vector<Tomato>& tomatoes, const std::vector<SDL_Texture*>& frames,
                            std::uint64_t now, int winW);

// Draws every tomato in launch order, from the prepared pictures (scaled
// while pictures for a new width or scale are being made), or straight from
// the frames before any are made; red squares without frames. winW is in
// logical pixels, scale the frame's device pixels per logical pixel.
void drawTomatoes(const std::vector<Tomato>& tomatoes, Pictures& pictures, std::uint64_t now, int winW,
                  float scale = 1.0f);
