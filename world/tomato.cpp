// The opacity of a tomato, the one rule its fade follows.
#include "world/tomato.h"

int tomatoOpacity(const Tomato& t, std::uint64_t now) {
    if (!t.fading) return 255;
    const float elapsed = static_cast<float>(now - t.fadeStartedAt) / 1000.0f;
    if (elapsed > 1.0f) return 0;
    return static_cast<int>((1.0f - elapsed) * 255.0f);
}
