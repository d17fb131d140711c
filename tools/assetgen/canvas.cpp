// Rasterizes shapes: supersampled coverage for RGBA, centre samples for
// palette indices.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Turns shapes that report a signed distance (zero or less is inside) into pixels. Both fills walk
// the pixels under the shape's bounds: the RGBA one blends by the fraction covered, the index one
// only asks about the centre. Results build up in call order, so later shapes land on top of
// earlier ones.
constexpr int kSamplesPerAxis = 8;         // 64 coverage samples per pixel
constexpr float kSureDistancePx = 2.0f;    // farther than this from an edge: no sampling needed

struct PixelRange {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

// Adds one spare pixel on each side, then clips to the canvas: x from 3.4 to 7.2 gives columns 2
// to 8. A shape wholly off the canvas yields an empty or reversed range, which the loops skip.
PixelRange pixelsUnder(const Box& b, int width, int height) {
    return {std::max(0, static_cast<int>(std::floor(b.x0)) - 1),
            std::max(0, static_cast<int>(std::floor(b.y0)) - 1),
            std::min(width, static_cast<int>(std::ceil(b.x1)) + 1),
            std::min(height, static_cast<int>(std::ceil(b.y1)) + 1)};
}

// The fraction of pixel (x, y) that the shape covers.
float coverage(const Shape& shape, int x, int y) {
    const Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    const float d = shape.distance(centre);
    // Samples lie at most about 0.62 pixels from the centre, so 2 leaves slack for distances that
    // are not exact.
    if (d > kSureDistancePx) return 0.0f;
    if (d < -kSureDistancePx) return 1.0f;
    int inside = 0;
    for (int j = 0; j < kSamplesPerAxis; ++j) {
        for (int i = 0; i < kSamplesPerAxis; ++i) {
            const Vec2 p{static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamplesPerAxis,
                         static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kSamplesPerAxis};
            if (shape.distance(p) <= 0) ++inside;
        }
    }
    return static_cast<float>(inside) / (kSamplesPerAxis * kSamplesPerAxis);
}

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

RgbaCanvas::RgbaCanvas(int width, int height)
    : width_(width), height_(height), premultiplied_(static_cast<std::size_t>(width * height) * 4, 0.0f) {}

void RgbaCanvas::fill(const Shape& shape, Rgba colour) {
    const float alpha = colour.a / 255.0f;
    const float src[4] = {colour.r / 255.0f * alpha, colour.g / 255.0f * alpha, colour.b / 255.0f * alpha, alpha};
    const PixelRange range = pixelsUnder(shape.bounds, width_, height_);
    for (int y = range.y0; y < range.y1; ++y) {
        for (int x = range.x0; x < range.x1; ++x) {
            const float cover = coverage(shape, x, y);
            if (cover <= 0) continue;
            float* dst = &premultiplied_[static_cast<std::size_t>(y * width_ + x) * 4];
            // Source-over blending: alpha 0.5 at half coverage keeps 0.75 of what was there. Alpha
            // goes through the same sum as the colours.
            const float keep = 1.0f - src[3] * cover;
            for (int c = 0; c < 4; ++c) dst[c] = src[c] * cover + dst[c] * keep;
        }
    }
}

Rgba RgbaCanvas::pixel(int x, int y) const {
    const float* p = &premultiplied_[static_cast<std::size_t>(y * width_ + x) * 4];
    // An unpainted pixel has no colour to recover, and dividing by its alpha would fail.
    if (p[3] <= 0) return {0, 0, 0, 0};
    return {toByte(p[0] / p[3]), toByte(p[1] / p[3]), toByte(p[2] / p[3]), toByte(p[3])};
}

IndexCanvas::IndexCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), 0) {}

void IndexCanvas::fill(const Shape& shape, std::uint8_t index) {
    const PixelRange range = pixelsUnder(shape.bounds, width_, height_);
    for (int y = range.y0; y < range.y1; ++y) {
        for (int x = range.x0; x < range.x1; ++x) {
            const Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Indices cannot be mixed, so the new one replaces the old outright.
            if (shape.distance(centre) <= 0) pixels_[static_cast<std::size_t>(y * width_ + x)] = index;
        }
    }
}

}  // namespace assetgen
