// Bob: walks left and right, now and then turns or stands still, and shows
// his eating picture for a second after each tomato that scores.
#include "world/bob.h"

#include "app/game.h"
#include "app/layout.h"
#include "render/text.h"
#include "world/sprite_cache.h"

#include <cmath>
#include <random>

namespace {

// Bob's figure, as fractions of his picture's rectangle.
constexpr float kHeadCenterX = 0.5f;
constexpr float kHeadCenterY = 0.23f;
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
    const float u = static_cast<float>(x) * 0x1p-32f;
    return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
}

void updateBob(Game& g, std::uint64_t now, float dt, const Layout& layout) {
    const float seconds = static_cast<float>(now) / 1000.0f;
    if (!(seconds < g.bobPauseUntil)) {
        if (now - g.bobLastDecision > kBobDecisionIntervalMs) {
            std::uniform_int_distribution<int> pauseDraw(0, kBobPauseOneIn - 1);
            if (pauseDraw(g.rng) != 0) {
                std::uniform_int_distribution<int> dirDraw(0, 1);
                g.bobDir = dirDraw(g.rng) == 1 ? 1.0f : -1.0f;
                g.bobLastDecision = now;
            } else {
                const float u = unitFloatFromBits(static_cast<std::uint32_t>(g.rng()));
                g.bobLastDecision = now;
                g.bobPauseUntil = (u + u + kBobMinPauseS) + seconds;
            }
        }
        g.bobX += g.bobDir * kBobWalkSpeedPxPerS * dt;
    }

    const float leftBound = kBobLeftBoundOfW * layout.bobW;
    const float rightBound = static_cast<float>(layout.winW) - kBobRightBoundOfW * layout.bobW;
    if (g.bobX < leftBound) {
        g.bobX = leftBound;
        g.bobDir = 1.0f;
    }
    if (g.bobX > rightBound) {
        g.bobX = rightBound;
        g.bobDir = -1.0f;
    }
}

void drawBob(const Game& g, std::uint64_t now, const Layout& layout) {
    SDL_Texture* picture = now - g.bobLastEat < kBobEatShowMs ? g.bobEatTexture : g.bobIdleTexture;
    const SDL_FRect dst{g.bobX, layout.bobY, layout.bobW, layout.bobH};
    // From a copy already scaled to his size; the picture itself if none can be made.
    if (!drawScaledPicture(g.sprites, picture, dst)) SDL_RenderTexture(gRenderer, picture, nullptr, &dst);
}

bool pointNearSegment(float px, float py, float ax, float ay, float bx, float by, float r) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float lengthSq = dx * dx + dy * dy;
    float t = 0.0f;
    if (lengthSq > kDegenerateSegment) {
        t = ((px - ax) * dx + (py - ay) * dy) / lengthSq;
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
    }
    const float cx = ax + t * dx;
    const float cy = ay + t * dy;
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

bool hitBob(float px, float py, float x, float y, float w, float h) {
    const float cx = kHeadCenterX * w + x;
    const float cy = kHeadCenterY * h + y;
    const float headR = kHeadRadiusOfW * w;
    if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= headR * headR) return true;

    if (px >= kBodyLeft * w + x && px <= kBodyRight * w + x && py >= kBodyTop * h + y &&
        py <= kBodyBottom * h + y)
        return true;

    const float limbR = kLimbRadiusOfW * w;
    for (const Limb& l : kLimbs) {
        if (pointNearSegment(px, py, l.ax * w + x, l.ay * h + y, l.bx * w + x, l.by * h + y, limbR))
            return true;
    }
    return false;
}
