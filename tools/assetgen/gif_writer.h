// Writes an animated GIF with giflib from frames drawn with cairo.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace assetgen {

// Writes the frames (cairo ARGB32 image surfaces of one size) as a looping
// GIF89a with the given delays in hundredths of a second. Pixels at least
// half covered become opaque, the rest transparent; one palette of up to
// 255 colours, chosen from all frames together, serves them all. Every
// frame covers the whole canvas and is cleared before the next. Returns an
// error text, empty on success.
std::string writeAnimatedGif(const std::string& path, const std::vector<cairo_surface_t*>& frames,
                             const std::vector<int>& delaysCs);

}  // namespace assetgen
