// The tomato: the throw-and-splat animation and the desktop icon.
#pragma once

#include <cairo.h>

#include <vector>

namespace assetgen {

// The animation's frames are kSplatSize x kSplatSize pixels.
inline constexpr int kSplatSize = 320;

// How long each frame of the animation shows, in hundredths of a second
// (the GIF's unit), in order; its length is the number of frames.
std::vector<int> splatDelaysCs();

// Draws frame `frame` of the animation into a clear kSplatSize square.
void drawSplatFrame(cairo_t* cr, int frame);

// Draws the desktop icon, a shiny tomato in front of a splat, into a clear
// size x size square.
void drawIcon(cairo_t* cr, double size);

}  // namespace assetgen
