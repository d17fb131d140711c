// The rules of a tomato's life that both its update and its drawing follow:
// when its fade begins and ends, its opacity, when its picture can no longer
// change, and the height of its picture.
#include "world/tomato.h"

#include <algorithm>

namespace {

constexpr float kMsPerS = 1000.0f;
constexpr float kFadeS = static_cast<float>(kFadeMs) / kMsPerS;
constexpr int kOpaque = 255;

}  // namespace

int fadeThreshold(int frameCount) { return std::max(frameCount - kFadeFramesFromEnd, 0); }

bool fadeOver(const Tomato& t, std::uint64_t now) { return t.fading && now - t.fadeStartedAt >= kFadeMs; }

int tomatoOpacity(const Tomato& t, std::uint64_t now) {
    if (!t.fading) return kOpaque;
    const float elapsed = static_cast<float>(now - t.fadeStartedAt) / kMsPerS;
    if (elapsed > kFadeS) return 0;
    return static_cast<int>((1.0f - elapsed / kFadeS) * static_cast<float>(kOpaque));
}

bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount) {
    if (t.missed) return t.landed && (frameCount == 0 || t.animDone);
    return frameCount > 0 && fadeOver(t, now);
}

float spriteHeight(float spriteW, float frameW, float frameH) {
    return frameW > 0 && frameH > 0 ? frameH * spriteW / frameW : spriteW;
}
