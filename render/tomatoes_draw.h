// The tomatoes on screen: each its splat animation's frame at a sixth of
// the window's width, faded as it fades; red squares without the animation.
#pragma once

#include "render/tomato_geometry.h"
#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

struct FadeRuns;
struct Pictures;

inline constexpr float kFallbackSquarePx = 20.0f;
inline constexpr SDL_Color kFallbackColor{220, 40, 40, 255};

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
// The fading tomatoes of windows too wide for pre-faded copies are
// composited in runs.
void drawTomatoes(const std::vector<Tomato>& tomatoes, const Pictures& pictures, FadeRuns& runs, std::uint64_t now,
                  int winW, float scale = 1.0f);
