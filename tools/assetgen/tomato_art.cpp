// Draws the tomato sprite's frames (hard-edged, in a small fixed palette)
// and the desktop icon (anti-aliased). Both use the same shapes: a round
// tomato with a green calyx and stem, and a lobed splat with seeds.
#include "tomato_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// --- Palette (index 0 is the transparent background) ------------------------
enum class Paint : std::uint8_t { Clear, Ink, Red, DarkRed, LightRed, Shine, Green, DarkGreen, Seed };
constexpr std::array<Rgba, 9> kPalette{{
    {255, 255, 255},  // Clear (never shown)
    {92, 14, 22},     // Ink
    {228, 40, 36},    // Red
    {172, 20, 30},    // DarkRed
    {255, 116, 88},   // LightRed
    {255, 246, 236},  // Shine
    {82, 176, 60},    // Green
    {34, 104, 42},    // DarkGreen
    {255, 212, 90},   // Seed
}};

Rgba colourOf(Paint p) { return kPalette[static_cast<std::size_t>(p)]; }

// Paints a shape in one of the palette's colours, whatever the canvas is.
using Painter = std::function<void(const Shape&, Paint)>;

// --- The sprite's timeline (frames of kFrameDelayCs centiseconds) ----------
constexpr int kSpriteSize = 160;
constexpr int kFrameDelayCs = 4;
constexpr int kFrameCount = 30;
constexpr int kFlightFrames = 10;   // frames 0..9: the tomato flies
constexpr int kSquashFrame = 10;    // it hits and flattens
constexpr int kBurstFrame = 11;     // it bursts
constexpr int kSpreadFrames = 5;    // the splat spreads over this many frames after the burst
constexpr float kSpriteInk = 2.0f;  // px
constexpr Vec2 kSpriteCentre{80.0f, 74.0f};
constexpr float kFlyingRadius = 26.0f;
constexpr float kSplatRadius = 46.0f;
constexpr float kSpinPerFrame = 0.55f;  // radians the tomato turns each frame in flight
constexpr float kSquashSpin = -0.35f;   // where the calyx points as it hits

// --- The icon's layout (fractions of its size) ------------------------------
constexpr float kIconInk = 0.016f;
constexpr Vec2 kIconTomatoCentre{0.41f, 0.45f};
constexpr float kIconTomatoRadius = 0.28f;
constexpr Vec2 kIconSplatCentre{0.66f, 0.62f};
constexpr float kIconSplatRadius = 0.22f;
constexpr float kIconDripRun = 0.40f;

// --- Shapes -----------------------------------------------------------------

struct TomatoPose {
    Vec2 centre;
    float r;
    float stretch;  // > 0 wider and flatter, < 0 taller and thinner
    float spin;     // radians: where the calyx points, 0 = straight up
};

Vec2 turned(Vec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Shape tomatoBody(const TomatoPose& p) {
    return ellipse(p.centre, p.r * (1.08f + p.stretch), p.r * (1.0f - p.stretch));
}

// Five pointed sepals seen from the side, on the tomato's top, plus a stem.
Shape calyx(const TomatoPose& p) {
    const Vec2 top = p.centre + turned({0, -0.82f * p.r * (1.0f - p.stretch)}, p.spin);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        const float a = kPi * static_cast<float>(i) / 5.0f + kPi * 0.1f;
        const float reach = (i % 2 == 0 ? 0.62f : 0.16f) * p.r;
        star.push_back(top + turned({std::cos(a) * reach, std::sin(a) * reach * 0.5f}, p.spin));
    }
    return polygon(star);
}

Shape stem(const TomatoPose& p) {
    const Vec2 base = p.centre + turned({0, -0.80f * p.r * (1.0f - p.stretch)}, p.spin);
    const Vec2 tip = p.centre + turned({0.10f * p.r, -1.12f * p.r * (1.0f - p.stretch)}, p.spin);
    return capsule(base, tip, 0.09f * p.r);
}

void paintTomato(const Painter& paint, const TomatoPose& p, float ink) {
    const Shape body = tomatoBody(p);
    const Shape leaves = unite(calyx(p), stem(p));
    paint(grow(unite(body, leaves), ink), Paint::Ink);
    paint(body, Paint::Red);
    paint(crescent(body, Vec2{-0.22f, -0.22f} * p.r), Paint::DarkRed);
    paint(ellipse(p.centre + Vec2{-0.42f, -0.40f} * p.r, 0.26f * p.r, 0.14f * p.r, -0.7f), Paint::Shine);
    paint(circle(p.centre + Vec2{-0.70f, -0.08f} * p.r, 0.07f * p.r), Paint::Shine);
    paint(grow(calyx(p), ink * 0.6f), Paint::Ink);
    paint(calyx(p), Paint::Green);
    paint(stem(p), Paint::DarkGreen);
}

// A lobed splat edge; phase turns the lobes so frames differ a little.
std::function<float(float)> splatEdge(float r, float spikiness, float phase) {
    return [=](float a) {
        return r * (1.0f + spikiness * std::sin(7.0f * a + phase) + 0.5f * spikiness * std::sin(11.0f * a + 2.0f) +
                    0.05f * std::sin(3.0f * a + 1.0f));
    };
}

struct Drip {
    float x;       // of the splat radius, from its centre
    float length;  // of the splat radius, when fully run
    float start;   // 0..1 of the splat's life when it starts to run
};
constexpr std::array<Drip, 4> kDrips{{{-0.52f, 0.50f, 0.10f}, {-0.12f, 0.78f, 0.0f}, {0.30f, 0.60f, 0.25f},
                                      {0.62f, 0.36f, 0.15f}}};

struct Drop {
    float angle;     // radians
    float distance;  // of the splat radius, where it lands
    float size;      // of the splat radius
};
constexpr std::array<Drop, 9> kDrops{{{-2.6f, 1.34f, 0.08f}, {-2.0f, 1.46f, 0.06f}, {-1.3f, 1.30f, 0.09f},
                                        {-0.6f, 1.40f, 0.07f}, {0.1f, 1.36f, 0.08f}, {0.8f, 1.24f, 0.06f},
                                        {2.3f, 1.28f, 0.07f}, {2.9f, 1.38f, 0.06f}, {-3.05f, 1.20f, 0.05f}}};

constexpr std::array<Vec2, 7> kSeeds{{{-0.30f, -0.12f}, {0.22f, -0.30f}, {0.34f, 0.14f}, {-0.10f, 0.30f},
                                      {0.02f, -0.02f}, {-0.44f, 0.20f}, {0.50f, -0.06f}}};

// The splat at a given size; runs (0..1) is how far the drips have run.
Shape splatShape(Vec2 centre, float r, float phase, float runs) {
    std::vector<Shape> parts{blob(centre, splatEdge(r, 0.09f, phase))};
    for (const Drip& d : kDrips) {
        const float t = std::clamp((runs - d.start) / (1.0f - d.start), 0.0f, 1.0f);
        if (t <= 0) continue;
        const Vec2 from = centre + Vec2{d.x * r, 0.55f * r};
        const Vec2 to = from + Vec2{0, (0.35f + d.length * t) * r};
        parts.push_back(capsule(from, to, 0.085f * r));
        parts.push_back(circle(to, 0.12f * r));
    }
    return unite(parts);
}

void paintSplat(const Painter& paint, Vec2 centre, float r, float phase, float runs, float ink) {
    const Shape splat = splatShape(centre, r, phase, runs);
    paint(grow(splat, ink), Paint::Ink);
    paint(splat, Paint::Red);
    paint(crescent(splat, Vec2{-0.10f, -0.10f} * r), Paint::DarkRed);
    paint(blob(centre + Vec2{-0.06f, -0.08f} * r, splatEdge(0.55f * r, 0.12f, phase + 1.3f)), Paint::LightRed);
    for (std::size_t i = 0; i < kSeeds.size(); ++i) {
        const Vec2 at = centre + kSeeds[i] * r;
        paint(ellipse(at, 0.085f * r, 0.055f * r, 0.9f * static_cast<float>(i)), Paint::Seed);
    }
    paint(ellipse(centre + Vec2{-0.38f, -0.46f} * r, 0.16f * r, 0.07f * r, -0.5f), Paint::Shine);
    paint(circle(centre + Vec2{-0.62f, -0.22f} * r, 0.05f * r), Paint::Shine);
}

// Drops flying out from the burst; at 1 they have landed.
void paintDrops(const Painter& paint, Vec2 centre, float r, float flight, float ink) {
    for (const Drop& drop : kDrops) {
        const float d = (0.7f + (drop.distance - 0.7f) * flight) * r;
        const Vec2 at = centre + Vec2{std::cos(drop.angle), std::sin(drop.angle)} * d;
        const float size = drop.size * r * (1.6f - 0.6f * flight);
        paint(circle(at, size + ink * 0.75f), Paint::Ink);
        paint(circle(at, size), Paint::Red);
    }
}

// --- The sprite's frames -------------------------------------------------------

float easeOut(float t) { return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); }

void paintFlight(const Painter& paint, int frame) {
    const float wobble = std::sin(static_cast<float>(frame) * 1.3f);
    const TomatoPose pose{kSpriteCentre, kFlyingRadius, 0.05f * wobble, kSpinPerFrame * static_cast<float>(frame)};
    paintTomato(paint, pose, kSpriteInk);
}

void paintSquash(const Painter& paint) {
    const TomatoPose pose{kSpriteCentre + Vec2{0, 6.0f}, kFlyingRadius * 1.05f, 0.30f, kSquashSpin};
    paintTomato(paint, pose, kSpriteInk);
}

void paintBurst(const Painter& paint) {
    const Shape burst = blob(kSpriteCentre, [](float a) {
        return kSplatRadius * 0.72f * (1.0f + 0.38f * std::pow(std::abs(std::sin(6.0f * a)), 6.0f) - 0.08f);
    });
    paint(grow(burst, kSpriteInk), Paint::Ink);
    paint(burst, Paint::Red);
    paint(blob(kSpriteCentre, splatEdge(kSplatRadius * 0.42f, 0.15f, 0.4f)), Paint::LightRed);
    paint(circle(kSpriteCentre, kSplatRadius * 0.16f), Paint::Shine);
    paintDrops(paint, kSpriteCentre, kSplatRadius, 0.0f, kSpriteInk);
}

void paintSpreading(const Painter& paint, int frame) {
    const int sinceBurst = frame - kBurstFrame;
    const float spread = easeOut(std::min(1.0f, static_cast<float>(sinceBurst) / kSpreadFrames));
    const float r = kSplatRadius * (0.78f + 0.22f * spread);
    const float life = static_cast<float>(sinceBurst) / static_cast<float>(kFrameCount - 1 - kBurstFrame);
    const float runs = std::clamp((life - 0.12f) / 0.88f, 0.0f, 1.0f);
    paintDrops(paint, kSpriteCentre, kSplatRadius, spread, kSpriteInk);
    paintSplat(paint, kSpriteCentre, r, 0.3f * spread, runs, kSpriteInk);
}

void paintSpriteFrame(const Painter& paint, int frame) {
    if (frame < kFlightFrames) {
        paintFlight(paint, frame);
    } else if (frame == kSquashFrame) {
        paintSquash(paint);
    } else if (frame == kBurstFrame) {
        paintBurst(paint);
    } else {
        paintSpreading(paint, frame);
    }
}

}  // namespace

GifAnimation drawSplatAnimation() {
    GifAnimation animation;
    animation.width = kSpriteSize;
    animation.height = kSpriteSize;
    animation.palette.assign(kPalette.begin(), kPalette.end());
    animation.transparentIndex = static_cast<std::uint8_t>(Paint::Clear);
    animation.delayCentiseconds = kFrameDelayCs;
    for (int i = 0; i < kFrameCount; ++i) {
        IndexCanvas canvas(kSpriteSize, kSpriteSize);
        paintSpriteFrame([&](const Shape& s, Paint p) { canvas.fill(s, static_cast<std::uint8_t>(p)); }, i);
        animation.frames.push_back(canvas.pixels());
    }
    return animation;
}

RgbaCanvas drawIcon(int size) {
    RgbaCanvas canvas(size, size);
    const Painter paint = [&](const Shape& s, Paint p) { canvas.fill(s, colourOf(p)); };
    const float unit = static_cast<float>(size);
    const float ink = kIconInk * unit;
    const Vec2 splatCentre = kIconSplatCentre * unit;
    paintDrops(paint, splatCentre, kIconSplatRadius * unit, 1.0f, ink);
    paintSplat(paint, splatCentre, kIconSplatRadius * unit, 0.9f, kIconDripRun, ink);
    paintTomato(paint, TomatoPose{kIconTomatoCentre * unit, kIconTomatoRadius * unit, 0.02f, -0.2f}, ink);
    return canvas;
}

}  // namespace assetgen
