// The helper kids on screen: black stick figures with a soft outline along
// the bottom edge, popping up with a longer arm while they throw.
#pragma once

#include "world/kids.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

inline constexpr int kKidFeetBelowEdge = 5;  // px below the bottom edge

// Draws the first helperCount kids at their stations along the bottom of a
// window of that size.
void drawHelpers(const std::vector<Helper>& helpers, int helperCount, std::uint64_t now, SDL_Point window);

// Draws one stick-figure kid with its feet at (x, y).
void drawHelper(float x, float y, float scale, bool throwing);
