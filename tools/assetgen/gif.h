// A small GIF89a writer: full-canvas palette frames, each with its own
// delay, a transparent index and "restore to background" disposal, so every
// frame stands alone as a complete picture.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct GifAnimation {
    int width = 0;
    int height = 0;
    std::vector<Rgba> palette;  // at most 256 colours; alpha is ignored
    std::uint8_t transparentIndex = 0;
    int delayCentiseconds = 4;
    std::vector<std::vector<std::uint8_t>> frames;  // width * height indices each
};

// The LZW-compressed image data of one frame: the minimum code size byte
// followed by the data sub-blocks and their terminator.
std::vector<std::uint8_t> compressIndices(const std::vector<std::uint8_t>& indices, int minCodeSize);

std::vector<std::uint8_t> encodeGif(const GifAnimation& animation);

}  // namespace assetgen
