// Canvases the generator paints shapes into: an anti-aliased RGBA canvas
// for the PNG pictures and a palette-index canvas for the GIF frames.
#pragma once

#include "shapes.h"

#include <cstdint>
#include <vector>

namespace assetgen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Straight-alpha colours in, premultiplied floats inside, so painting over
// a transparent background blends correctly at soft edges.
class RgbaCanvas {
public:
    RgbaCanvas(int width, int height);

    // Paints the shape with its coverage of each pixel, measured on a grid
    // of samples, over what is already there.
    void fill(const Shape& shape, Rgba colour);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel as straight-alpha 8-bit RGBA.
    Rgba pixel(int x, int y) const;

private:
    int width_;
    int height_;
    std::vector<float> premultiplied_;  // r, g, b, a per pixel, 0..1
};

// One palette index per pixel, 0 everywhere at first; shapes are painted
// hard-edged (a pixel takes the index when its centre is inside).
class IndexCanvas {
public:
    IndexCanvas(int width, int height);

    void fill(const Shape& shape, std::uint8_t index);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace assetgen
