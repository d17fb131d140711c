// Logical pixels, window units and device pixels. See display_scale.h.
#include "render/display_scale.h"

#include "render/renderer.h"

#include <cmath>

namespace {

// A scale SDL could not report (0, or nonsense) counts as 100%.
float orOne(float scale) { return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f; }

}  // namespace

WindowScale readWindowScale(SDL_Window* window) {
    if (!window) return WindowScale{};
    return WindowScale{orOne(SDL_GetWindowDisplayScale(window)), orOne(SDL_GetWindowPixelDensity(window))};
}

float logicalPerWindowUnit(const WindowScale& scale) {
    return orOne(scale.pixelDensity) / orOne(scale.displayScale);
}

int windowUnitsToLogical(int units, const WindowScale& scale) {
    return static_cast<int>(std::lround(static_cast<float>(units) * logicalPerWindowUnit(scale)));
}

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

void beginDrawScale(float drawScale) { SDL_SetRenderScale(gRenderer, drawScale, drawScale); }

void endDrawScale(float frameScale) { SDL_SetRenderScale(gRenderer, frameScale, frameScale); }

float devicePosition(float logical, float scale) {
    return scale == 1.0f ? logical : std::trunc(logical * scale);
}
