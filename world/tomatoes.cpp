// Tomatoes: a straight flight to the aimed point, a hit decided at the throw,
// the splat animation, and on Bob a fade that earns the point.
#include "world/tomatoes.h"

#include "world/bob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <unordered_set>

int splatDelayMs(int gifDelayMs) { return gifDelayMs > kMinFrameDelayMs ? gifDelayMs : kMinFrameDelayMs; }

// Hit or miss is settled here against Bob's rectangle at the throw; where he moves during the
// flight does not change it.
void launchTomato(std::vector<Tomato>& tomatoes, SDL_FPoint start, SDL_FPoint target, std::uint64_t now,
                  const SDL_FRect& bob) {
    Tomato t;
    t.startX = start.x;
    t.startY = start.y;
    t.targetX = target.x;
    t.targetY = target.y;
    t.posX = start.x;
    t.posY = start.y;
    const float dx = target.x - start.x;
    const float dy = target.y - start.y;
    t.duration = std::sqrt(dx * dx + dy * dy) / kFlightSpeedPxPerS;
    // A 90 px throw would take 0.1 s and is raised to 0.12 s. The negated test also replaces a
    // NaN, and updateTomatoes can divide by the duration because it is never zero.
    if (!(t.duration > kShortestFlightS)) t.duration = kShortestFlightS;
    // The animation clock starts at the launch, so frames already advance during the flight.
    t.frameStartedAt = now;
    const bool hit = hitBob(target, bob);
    t.missed = !hit;
    if (hit) {
        t.stickX = target.x - (bob.x + 0.5f * bob.w);
        t.stickY = target.y - (bob.y + 0.5f * bob.h);
    }
    tomatoes.push_back(t);
}

// The launch point scales with the window: 1000 by 500 px gives a start at (60, 390).
void throwTomato(std::vector<Tomato>& tomatoes, SDL_Point window, SDL_FPoint click, std::uint64_t now,
                 const SDL_FRect& bob) {
    const SDL_FPoint start{static_cast<float>(window.x) * kThrowStartXOfW, static_cast<float>(window.y) * kThrowStartYOfH};
    launchTomato(tomatoes, start, click, now, bob);
}

namespace {

// A hit whose fade is over draws nothing and can never score again.
bool fadedAway(const Tomato& t, std::uint64_t now, bool haveFrames) { return haveFrames && fadeOver(t, now); }

// Without sprite frames a scored hit is a square that stays at its offset on
// Bob for good. Two such squares with the same offset cover the same pixels
// in every frame from now on, so the earlier one, drawn first, can never show
// and goes. Only squares that have scored count: nothing leaves before its
// point is in, and a later square still in flight covers nothing yet.
// An offset as a key: -0 and +0 place a square alike; NaN matches nothing.
std::optional<std::uint64_t> squareOffsetKey(const Tomato& t) {
    if (std::isnan(t.stickX) || std::isnan(t.stickY)) return std::nullopt;
    // The bits of each float, as std::bit_cast would give them (which not
    // every standard library has yet).
    const float sx = t.stickX + 0.0f;
    const float sy = t.stickY + 0.0f;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    static_assert(sizeof x == sizeof sx);
    std::memcpy(&x, &sx, sizeof x);
    std::memcpy(&y, &sy, sizeof y);
    return (static_cast<std::uint64_t>(x) << 32) | y;
}

void dropCoveredSquares(std::vector<Tomato>& tomatoes) {
    std::unordered_set<std::uint64_t> laterOffsets;
    std::vector<bool> covered(tomatoes.size(), false);
    for (std::size_t i = tomatoes.size(); i-- > 0;) {
        const Tomato& t = tomatoes[i];
        if (!hasScored(t)) continue;
        const std::optional<std::uint64_t> key = squareOffsetKey(t);
        if (key && !laterOffsets.insert(*key).second) covered[i] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tomatoes.size(); ++i)
        if (!covered[i]) tomatoes[kept++] = tomatoes[i];
    tomatoes.resize(kept);
}

}  // namespace

TomatoEvents updateTomatoes(std::vector<Tomato>& tomatoes, const std::vector<int>& splatDelays, std::uint64_t now,
                            float dt, const SDL_FRect& bob, int& points) {
    const int frameCount = static_cast<int>(splatDelays.size());
    const float bobCenterX = bob.x + 0.5f * bob.w;
    const float bobCenterY = bob.y + 0.5f * bob.h;

    TomatoEvents events;
    bool newSquareOnBob = false;  // a hit scored as a fallback square in this update
    for (Tomato& t : tomatoes) {
        if (!hasLanded(t)) {
            const float p = dt / t.duration + t.progress;
            if (p < 1.0f) {
                t.progress = p;
            } else {
                t.progress = 1.0f;
                t.phase = nextPhase(t.phase, t.missed, TomatoEvent::FlightEnded);
            }
            t.posX = t.startX + (t.targetX - t.startX) * t.progress;
            t.posY = t.startY + (t.targetY - t.startY) * t.progress;
        }
        if (onBob(t)) {
            t.posX = bobCenterX + t.stickX;
            t.posY = bobCenterY + t.stickY;
        }
        if (frameCount > 0 && !t.animDone &&
            now - t.frameStartedAt >= static_cast<std::uint64_t>(splatDelays[static_cast<std::size_t>(t.frameIndex)])) {
            t.frameStartedAt = now;
            if (t.frameIndex + 1 < frameCount)
                ++t.frameIndex;
            else
                t.animDone = true;
        }
        if (t.phase == TomatoPhase::OnBob && t.frameIndex >= fadeThreshold(frameCount)) {
            t.phase = nextPhase(t.phase, t.missed, TomatoEvent::FadeDue);
            t.fadeStartedAt = now;
            events.bobAte = true;
            if (points < INT_MAX) ++points;  // a full counter stays full
            events.scoredTotals.push_back(points);
            if (frameCount == 0) newSquareOnBob = true;
        }
    }

    const bool haveFrames = frameCount > 0;
    std::erase_if(tomatoes, [&](const Tomato& t) { return fadedAway(t, now, haveFrames); });
    if (newSquareOnBob) dropCoveredSquares(tomatoes);
    return events;
}
