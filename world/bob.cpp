// Bob: walks left and right, now and then turns or stands still, and shows
// his eating picture for a second after each tomato that scores.
#include "world/bob.h"

#include <cmath>
#include <random>

namespace {

// Bob's figure, as fractions of his picture's rectangle.
constexpr float kHeadCenterX = 0.5f;
constexpr float kHeadCenterY = 0.23f;
// Relative to the width alone, as is the limb radius, so the head stays a circle when the
// rectangle is stretched.
constexpr float kHeadRadiusOfW = 0.045f;
constexpr float kBodyLeft = 0.425f;
constexpr float kBodyRight = 0.575f;
constexpr float kBodyTop = 0.39f;
constexpr float kBodyBottom = 0.68f;
constexpr float kLimbRadiusOfW = 0.012f;

struct Limb {
    float ax, ay, bx, by;
};
constexpr Limb kLimbs[] = {
    {0.43f, 0.43f, 0.34f, 0.57f},  // left arm
    {0.57f, 0.43f, 0.66f, 0.57f},  // right arm
    {0.45f, 0.68f, 0.40f, 0.91f},  // left leg
    {0.55f, 0.68f, 0.60f, 0.91f},  // right leg
};

// Squared segment lengths at or below this count as a point.
constexpr float kDegenerateSegment = 0.0001f;

}  // namespace

float unitFloatFromBits(std::uint32_t x) {
    // Single precision keeps 24 significant bits, so the largest inputs round up: 0xFFFFFFFF
    // becomes 2^32 and the product is exactly 1.0, which the next line must catch.
    const float u = static_cast<float>(x) * 0x1p-32f;
    return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
}

void updateBob(Bob& bob, std::mt19937& rng, std::uint64_t now, float dt, float bobW, int winW) {
    const float seconds = static_cast<float>(now) / 1000.0f;
    if (!(seconds < bob.bobPauseUntil)) {
        // The subtraction is unsigned, so bobLastDecision must not lie after now; startGame sets
        // it to the starting tick for that reason.
        if (now - bob.bobLastDecision > kBobDecisionIntervalMs) {
            std::uniform_int_distribution<int> pauseDraw(0, kBobPauseOneIn - 1);
            // One of the five values, 0, means a pause. Each branch then draws from rng again, so
            // reordering the draws changes the walk a given seed produces.
            if (pauseDraw(rng) != 0) {
                std::uniform_int_distribution<int> dirDraw(0, 1);
                bob.bobDir = dirDraw(rng) == 1 ? 1.0f : -1.0f;
                bob.bobLastDecision = now;
            } else {
                const float u = unitFloatFromBits(static_cast<std::uint32_t>(rng()));
                bob.bobLastDecision = now;
                // With u = 0.5 he stands for 2 s. A pause can last longer than the 2.5 s decision
                // interval; the next decision then falls due in the first frame after it.
                bob.bobPauseUntil = (u + u + kBobMinPauseS) + seconds;
            }
        }
        // Also runs in the frame that starts a pause, so he takes one last step before standing
        // still.
        bob.bobX += bob.bobDir * kBobWalkSpeedPxPerS * dt;
    }

    // Checked during pauses too, so a shrinking window still pulls him in. With bobW 200 and winW
    // 1000 he stays between -40 and 840.
    const float leftBound = kBobLeftBoundOfW * bobW;
    const float rightBound = static_cast<float>(winW) - kBobRightBoundOfW * bobW;
    if (bob.bobX < leftBound) {
        bob.bobX = leftBound;
        bob.bobDir = 1.0f;
    }
    // Comes last, so the right bound wins if a very narrow window makes the two cross.
    if (bob.bobX > rightBound) {
        bob.bobX = rightBound;
        bob.bobDir = -1.0f;
    }
}

bool bobEating(const Bob& bob, std::uint64_t now) { return now - bob.bobLastEat < kBobEatShowMs; }

bool pointNearSegment(SDL_FPoint p, SDL_FPoint a, SDL_FPoint b, float r) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    float t = 0.0f;
    // For a segment that is nearly a point, t stays 0 and the distance is measured to a, which
    // avoids dividing by almost zero.
    if (lengthSq > kDegenerateSegment) {
        // Projects p onto the line, with 0 at a and 1 at b. For a (0,0), b (10,0) and p (13,4), t
        // is 1.3 and is clamped to 1; the distance to b is then 5.
        t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq;
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
    }
    const float cx = a.x + t * dx;
    const float cy = a.y + t * dy;
    return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
}

bool hitBob(SDL_FPoint p, const SDL_FRect& rect) {
    const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    const float cx = kHeadCenterX * w + x;
    const float cy = kHeadCenterY * h + y;
    const float headR = kHeadRadiusOfW * w;
    if ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= headR * headR) return true;

    if (p.x >= kBodyLeft * w + x && p.x <= kBodyRight * w + x && p.y >= kBodyTop * h + y &&
        p.y <= kBodyBottom * h + y)
        return true;

    // Each limb is a line thickened by this radius, with rounded ends: 2.4 px for a picture 200 px
    // wide.
    const float limbR = kLimbRadiusOfW * w;
    for (const Limb& l : kLimbs) {
        if (pointNearSegment(p, SDL_FPoint{l.ax * w + x, l.ay * h + y}, SDL_FPoint{l.bx * w + x, l.by * h + y}, limbR))
            return true;
    }
    return false;
}
