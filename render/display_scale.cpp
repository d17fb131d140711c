// Logical pixels, window units and device pixels. See display_scale.h.
#include "render/display_scale.h"

#include <cmath>
#include <limits>

namespace {

// A scale SDL could not report (0, or nonsense) counts as 100%.
float orOne(float scale) { return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f; }

}  // namespace

// Both values pass through orOne, so a scale read here is finite and above 0, and can be divided
// by.
WindowScale readWindowScale(SDL_Window* window) {
    if (!window) return WindowScale{};
    return WindowScale{orOne(SDL_GetWindowDisplayScale(window)), orOne(SDL_GetWindowPixelDensity(window))};
}

// With displayScale 2 and pixelDensity 1, a pointer at 200 units is at 100 logical pixels; with
// both at 2 the factor is 1.
float logicalPerWindowUnit(const WindowScale& scale) {
    return orOne(scale.pixelDensity) / orOne(scale.displayScale);
}

int windowUnitsToLogical(int units, const WindowScale& scale) {
    return static_cast<int>(std::lround(static_cast<float>(units) * logicalPerWindowUnit(scale)));
}

// The inverse of logicalPerWindowUnit: 800 logical pixels at displayScale 1.5 and pixelDensity 1
// need 1200 units.
SDL_Point windowSizeFor(SDL_Point logical, const WindowScale& scale) {
    const float unitsPerLogical = orOne(scale.displayScale) / orOne(scale.pixelDensity);
    return SDL_Point{static_cast<int>(std::lround(static_cast<float>(logical.x) * unitsPerLogical)),
                     static_cast<int>(std::lround(static_cast<float>(logical.y) * unitsPerLogical))};
}

SDL_Point initialWindowSize(SDL_Point logical, float contentScale) {
    return windowSizeFor(logical, WindowScale{orOne(contentScale), 1.0f});
}

SDL_FRect deviceRect(const SDL_FRect& logical, float scale) {
    return SDL_FRect{logical.x * scale, logical.y * scale, logical.w * scale, logical.h * scale};
}

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A float f whose product f * scale, in float, truncates to value: the
// least one reaching it for values from 0 up, the greatest one not passing
// it below 0 (truncation goes towards 0).
float truncatingTo(int value, float scale) {
    const float target = static_cast<float>(value);
    // The division rounds, so f * scale may fall just short of target and truncate to one pixel
    // less. The loops below step one float at a time, first until the product reaches target, then
    // back as far as it still does. The scale must be finite and above 0, which the caller ensures
    // with orOne.
    float f = target / scale;
    if (value >= 0) {
        while (f * scale < target) f = std::nextafter(f, kInfinity);
        while (std::nextafter(f, -kInfinity) * scale >= target) f = std::nextafter(f, -kInfinity);
    } else {
        while (f * scale > target) f = std::nextafter(f, -kInfinity);
        while (std::nextafter(f, kInfinity) * scale <= target) f = std::nextafter(f, kInfinity);
    }
    return f;
}

bool whole(float v) { return v == std::trunc(v); }

}  // namespace

SDL_FRect logicalRectOnDevice(const SDL_Rect& r, float scale) {
    const float s = orOne(scale);
    if (s == 1.0f)
        return SDL_FRect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                         static_cast<float>(r.h)};
    return SDL_FRect{truncatingTo(r.x, s), truncatingTo(r.y, s), truncatingTo(r.w, s), truncatingTo(r.h, s)};
}

// A picture made at 1.5 with x 150, in a frame at scale 2, goes to logical 100 and so to device
// pixel 200. With equal scales and whole numbers the casts to int lose nothing, and the exact path
// applies.
SDL_FRect placeMadeAt(const SDL_FRect& r, float madeAt, float frameScale) {
    if (madeAt == frameScale && whole(r.x) && whole(r.y) && whole(r.w) && whole(r.h))
        return logicalRectOnDevice(SDL_Rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                                            static_cast<int>(r.h)},
                                   frameScale);
    const float m = orOne(madeAt);
    return SDL_FRect{r.x / m, r.y / m, r.w / m, r.h / m};
}

// At scale 1.5 a position of 10.5 gives 15.75 and lands on 15; at scale 1 it stays 10.5.
float devicePosition(float logical, float scale) {
    return scale == 1.0f ? logical : std::trunc(logical * scale);
}
