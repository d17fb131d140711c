// Saves an RGBA canvas as a PNG file through SDL3_image.
#pragma once

#include "canvas.h"

#include <string>

namespace assetgen {

// Returns false (with SDL's error message set) when the file cannot be written.
bool savePng(const RgbaCanvas& canvas, const std::string& path);

}  // namespace assetgen
