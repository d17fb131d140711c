// The rules of a tomato's life that both its update and its drawing follow:
// how its phase changes, when its fade begins and ends, its opacity, and
// when its picture can no longer change.
#include "world/tomato.h"

#include <algorithm>

namespace {

constexpr float kMsPerS = 1000.0f;
constexpr float kFadeS = static_cast<float>(kFadeMs) / kMsPerS;
constexpr int kOpaque = 255;

}  // namespace

TomatoPhase nextPhase(TomatoPhase phase, bool missed, TomatoEvent event) {
    switch (event) {
    case TomatoEvent::FlightEnded:
        if (phase == TomatoPhase::Flying) return missed ? TomatoPhase::Landed : TomatoPhase::OnBob;
        break;
    case TomatoEvent::FadeDue:
        if (phase == TomatoPhase::OnBob) return TomatoPhase::Fading;
        break;
    }
    return phase;
}

int fadeThreshold(int frameCount) { return std::max(frameCount - kFadeFramesFromEnd, 0); }

bool fadeOver(const Tomato& t, std::uint64_t now) {
    return t.phase == TomatoPhase::Fading && now - t.fadeStartedAt >= kFadeMs;
}

int tomatoOpacity(const Tomato& t, std::uint64_t now) {
    if (t.phase != TomatoPhase::Fading) return kOpaque;
    const float elapsed = static_cast<float>(now - t.fadeStartedAt) / kMsPerS;
    if (elapsed > kFadeS) return 0;
    return static_cast<int>((1.0f - elapsed / kFadeS) * static_cast<float>(kOpaque));
}

bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount) {
    if (t.phase == TomatoPhase::Landed) return frameCount == 0 || t.animDone;
    return frameCount > 0 && fadeOver(t, now);
}
