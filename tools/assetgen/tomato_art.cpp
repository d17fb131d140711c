// Draws the tomato's animation and the desktop icon. A throw is timed from
// the game's flight times (distance / 900 px per second): the tomato stays
// whole and tumbles for as long as most throws across a 960 x 540 window
// fly, bursts on the frame where a tomato stuck on Bob scores (the 14th
// frame from the end), spreads, runs, and settles into a small flat stain
// that stays where a miss landed.
#include "tomato_art.h"

#include "paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

// --- Colours -----------------------------------------------------------------
constexpr Colour kInkColour = rgb(92, 14, 22);
constexpr Colour kRed = rgb(230, 40, 34);
constexpr Colour kDarkRed = rgb(170, 18, 28);
constexpr Colour kLightRed = rgb(255, 104, 78);
constexpr Colour kPulp = rgb(246, 70, 52);
constexpr Colour kShine = rgb(255, 246, 236);
constexpr Colour kGreen = rgb(92, 184, 64);
constexpr Colour kDarkGreen = rgb(34, 108, 44);
constexpr Colour kSeed = rgb(255, 214, 96);

// --- The timeline ------------------------------------------------------------
enum class Stage { Flight, Impact, Burst, Spread, Settle };
struct Phase {
    Stage stage;
    std::vector<int> delaysCs;  // one per frame of the phase
};
// 16 flight frames of 50 ms: the tomato is whole for the first 0.8 s, which
// covers about four throws in five across a 960 x 540 window and nearly all
// of the kids' throws; the 14 frames from the impact on last about as long
// as a hit's fade (1 s).
const std::array<Phase, 5> kTimeline{{
    {Stage::Flight, std::vector<int>(16, 5)},
    {Stage::Impact, {4}},
    {Stage::Burst, {4}},
    {Stage::Spread, {4, 4, 5}},
    {Stage::Settle, {6, 6, 7, 7, 8, 8, 9, 10, 10}},
}};

// --- Sizes of the sprite (px of the 320 px square) ---------------------------
constexpr Point kCentre{160, 150};        // the aimed point; room below for drips
constexpr double kTomatoR = 50;          // the whole tomato
constexpr double kSpinPerFrame = 0.42;   // radians it turns each flight frame
constexpr double kSplatR = 104;          // the splat at its widest
constexpr double kStainR = 84;           // the settled stain, across
constexpr double kStainSquash = 0.54;    // its height over its width
constexpr double kSpriteInk = 4.0;

// --- The icon's layout (fractions of its size) --------------------------------
constexpr double kIconInk = 0.016;
constexpr Point kIconTomato{0.41, 0.45};
constexpr double kIconTomatoR = 0.28;
constexpr Point kIconSplat{0.66, 0.62};
constexpr double kIconSplatR = 0.22;
constexpr double kIconDripRun = 0.45;

// --- Shapes ------------------------------------------------------------------

struct TomatoPose {
    Point centre;
    double r;
    double stretch;  // > 0 wider and flatter, < 0 taller and thinner
    double spin;     // radians: where the calyx points, 0 = straight up
};

// Five pointed sepals seen from the side on the tomato's top.
void calyxPath(cairo_t* cr, const TomatoPose& p) {
    const Point top = p.centre + turned({0, -0.80 * p.r * (1 - p.stretch)}, p.spin);
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const double a = kPi * i / 5 + kPi * 0.1;
        const double reach = (i % 2 == 0 ? 0.62 : 0.16) * p.r;
        star.push_back(top + turned({std::cos(a) * reach, std::sin(a) * reach * 0.5}, p.spin));
    }
    polygonPath(cr, star);
}

void paintTomato(cairo_t* cr, const TomatoPose& p, double ink) {
    const Ink outline{kInkColour, ink};
    const double rx = p.r * (1.08 + p.stretch), ry = p.r * (1 - p.stretch);
    const PathFn body = [&](cairo_t* c) { ellipsePath(c, p.centre, rx, ry); };
    inkedFill(cr, body, roundShade(p.centre + Point{-0.35 * rx, -0.40 * ry}, p.centre, 1.1 * std::max(rx, ry), kLightRed, kDarkRed),
              outline);
    // A faint crease from the calyx down the side the tomato turns to.
    cairo_save(cr);
    clipTo(cr, body);
    fill(cr, [&](cairo_t* c) { ellipsePath(c, p.centre + turned({0.35 * p.r, 0.05 * p.r}, p.spin), 0.10 * p.r, 0.75 * p.r, p.spin); },
         solid(rgb(200, 24, 30, 90)));
    cairo_restore(cr);
    fill(cr, [&](cairo_t* c) { ellipsePath(c, p.centre + Point{-0.42 * p.r, -0.42 * p.r}, 0.26 * p.r, 0.13 * p.r, -0.7); },
         solid(kShine));
    fill(cr, [&](cairo_t* c) { circlePath(c, p.centre + Point{-0.72 * p.r, -0.08 * p.r}, 0.07 * p.r); }, solid(kShine));
    inkedFill(cr, [&](cairo_t* c) { calyxPath(c, p); }, solid(kGreen), {kInkColour, ink * 0.6});
    const Point base = p.centre + turned({0, -0.80 * p.r * (1 - p.stretch)}, p.spin);
    const Point tip = p.centre + turned({0.10 * p.r, -1.10 * p.r * (1 - p.stretch)}, p.spin);
    inkedBar(cr, base, tip, 0.08 * p.r, solid(kDarkGreen), {kInkColour, ink * 0.5});
}

// A lobed edge; phase turns the lobes so frames differ a little.
std::function<double(double)> splatEdge(double r, double spikiness, double phase) {
    return [=](double a) {
        return r * (1 + spikiness * std::sin(7 * a + phase) + 0.5 * spikiness * std::sin(11 * a + 2) +
                    0.05 * std::sin(3 * a + 1));
    };
}

struct Drip {
    double x;       // of the splat radius, from its centre
    double length;  // of the splat radius, when fully run
    double start;   // 0..1 of the run when it starts
};
constexpr std::array<Drip, 4> kDrips{{{-0.52, 0.42, 0.10}, {-0.12, 0.62, 0.0}, {0.30, 0.50, 0.25}, {0.62, 0.30, 0.15}}};

struct Drop {
    double angle;     // radians
    double distance;  // of the splat radius, where it lands
    double size;      // of the splat radius
};
constexpr std::array<Drop, 9> kDrops{{{-2.6, 1.30, 0.08},
                                      {-2.0, 1.40, 0.06},
                                      {-1.3, 1.26, 0.09},
                                      {-0.6, 1.36, 0.07},
                                      {0.1, 1.32, 0.08},
                                      {0.8, 1.22, 0.06},
                                      {2.3, 1.26, 0.07},
                                      {2.9, 1.34, 0.06},
                                      {-3.05, 1.18, 0.05}}};

constexpr std::array<Point, 7> kSeeds{{{-0.30, -0.12}, {0.22, -0.30}, {0.34, 0.14}, {-0.10, 0.30},
                                       {0.02, -0.02}, {-0.44, 0.20}, {0.50, -0.06}}};

// The splat: a lobed blob of radius r squeezed to squash, drips run down
// by runs (0..1), pulp, seeds and a wet shine.
void paintSplat(cairo_t* cr, Point centre, double r, double squash, double phase, double runs, double ink) {
    const PathFn splat = [&](cairo_t* c) {
        blobPath(c, centre, splatEdge(r, 0.09, phase), squash);
        for (const Drip& d : kDrips) {
            const double t = std::clamp((runs - d.start) / (1 - d.start), 0.0, 1.0);
            if (t <= 0) continue;
            const Point from = centre + Point{d.x * r, 0.45 * r * squash};
            const Point to = centre + Point{d.x * r, (0.75 + d.length * t) * r * squash};
            const double half = 0.085 * r;
            roundBoxPath(c, from - Point{half, 0}, to + Point{half, 0}, half * 0.99);
            circlePath(c, to, 0.12 * r);
        }
    };
    inkedFill(cr, splat, roundShade(centre + Point{-0.25 * r, -0.25 * r * squash}, centre, 1.2 * r, kRed, kDarkRed),
              {kInkColour, ink});
    fill(cr, [&](cairo_t* c) { blobPath(c, centre + Point{-0.06 * r, -0.08 * r * squash}, splatEdge(0.55 * r, 0.12, phase + 1.3), squash); },
         solid(kPulp));
    for (std::size_t i = 0; i < kSeeds.size(); ++i) {
        const Point at = centre + Point{kSeeds[i].x * r, kSeeds[i].y * r * squash};
        fill(cr, [&](cairo_t* c) { ellipsePath(c, at, 0.085 * r, 0.055 * r * std::sqrt(squash), 0.9 * static_cast<double>(i)); },
             solid(kSeed));
    }
    fill(cr, [&](cairo_t* c) { ellipsePath(c, centre + Point{-0.38 * r, -0.46 * r * squash}, 0.16 * r, 0.07 * r * squash, -0.5); },
         solid(kShine));
    fill(cr, [&](cairo_t* c) { circlePath(c, centre + Point{-0.62 * r, -0.22 * r * squash}, 0.05 * r); }, solid(kShine));
}

// Drops flying out from the burst; at flight 1 they have landed. They
// shrink away with size.
void paintDrops(cairo_t* cr, Point centre, double r, double flight, double size, double ink) {
    for (const Drop& drop : kDrops) {
        const double d = (0.7 + (drop.distance - 0.7) * flight) * r;
        const Point at = centre + Point{std::cos(drop.angle), std::sin(drop.angle)} * d;
        const double s = drop.size * r * (1.6 - 0.6 * flight) * size;
        if (s < 1.0) continue;
        inkedFill(cr, [&](cairo_t* c) { circlePath(c, at, s); }, solid(kRed), {kInkColour, ink * 0.75});
    }
}

// The flattened skin lying on a settled stain: the calyx seen from above.
void paintFlatCalyx(cairo_t* cr, Point at, double r, double squash, double ink) {
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const double a = kPi * i / 5 + 0.3;
        const double reach = (i % 2 == 0 ? 1.0 : 0.35) * r;
        star.push_back(at + Point{std::cos(a) * reach, std::sin(a) * reach * squash});
    }
    inkedFill(cr, [&](cairo_t* c) { polygonPath(c, star); }, solid(kGreen), {kInkColour, ink * 0.6});
    fill(cr, [&](cairo_t* c) { ellipsePath(c, at, 0.22 * r, 0.22 * r * squash); }, solid(kDarkGreen));
}

double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

// --- The stages ------------------------------------------------------------------

void paintFlight(cairo_t* cr, int frame) {
    const double wobble = std::sin(frame * 1.3);
    paintTomato(cr, {kCentre, kTomatoR, 0.04 * wobble, kSpinPerFrame * frame}, kSpriteInk);
}

// The moment it hits: squashed flat, juice spurting from under it.
void paintImpact(cairo_t* cr) {
    const Point under = kCentre + Point{0, 0.20 * kTomatoR};
    paintDrops(cr, under, 2.0 * kTomatoR, 0.1, 1.0, kSpriteInk);
    paintSplat(cr, under, 1.9 * kTomatoR, 0.66, 0.2, 0.0, kSpriteInk);
    paintTomato(cr, {kCentre + Point{0, 0.18 * kTomatoR}, kTomatoR, 0.34, -0.3}, kSpriteInk);
}

// It bursts: a spiky star of juice with a bright core.
void paintBurst(cairo_t* cr) {
    const PathFn star = [](cairo_t* c) {
        blobPath(c, kCentre, [](double a) {
            return kSplatR * 0.74 * (0.94 + 0.40 * std::pow(std::abs(std::sin(6 * a)), 6));
        });
    };
    inkedFill(cr, star, roundShade(kCentre, kCentre, kSplatR * 0.9, kLightRed, kRed), {kInkColour, kSpriteInk});
    fill(cr, [](cairo_t* c) { blobPath(c, kCentre, splatEdge(kSplatR * 0.40, 0.15, 0.4)); }, solid(kPulp));
    paintDrops(cr, kCentre, kSplatR, 0.15, 1.0, kSpriteInk);
    fill(cr, [](cairo_t* c) { circlePath(c, kCentre, kSplatR * 0.14); }, solid(kShine));
}

// The splat spreads out to its widest while the drops fly.
void paintSpread(cairo_t* cr, double t) {
    const double spread = easeOut(t);
    paintDrops(cr, kCentre, kSplatR, 0.15 + 0.85 * spread, 1.0, kSpriteInk);
    paintSplat(cr, kCentre, kSplatR * (0.80 + 0.20 * spread), 1.0, 0.3 * spread, t, kSpriteInk);
}

// The juice soaks away: the splat shrinks and flattens into a stain, the
// drips and drops dry up, and the squashed skin with its calyx is left.
void paintSettle(cairo_t* cr, double t) {
    const double s = easeOut(t);
    const double r = kSplatR + (kStainR - kSplatR) * s;
    const double squash = 1 + (kStainSquash - 1) * s;
    const Point centre = kCentre + Point{0, 0.12 * kTomatoR * s};  // it slides down a little
    paintDrops(cr, kCentre, kSplatR, 1.0, 1 - s, kSpriteInk);
    const double runs = std::clamp(1.0 - 1.4 * s, 0.0, 1.0);
    paintSplat(cr, centre, r, squash, 0.3, runs, kSpriteInk);
    if (t > 0.2) paintFlatCalyx(cr, centre + Point{0.18 * r, -0.12 * r * squash}, 0.30 * kTomatoR, squash, kSpriteInk);
}

}  // namespace

std::vector<int> splatDelaysCs() {
    std::vector<int> delays;
    for (const Phase& p : kTimeline) delays.insert(delays.end(), p.delaysCs.begin(), p.delaysCs.end());
    return delays;
}

void drawSplatFrame(cairo_t* cr, int frame) {
    int first = 0;
    for (const Phase& p : kTimeline) {
        const int count = static_cast<int>(p.delaysCs.size());
        if (frame < first + count) {
            const int i = frame - first;
            const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 1.0;
            switch (p.stage) {
            case Stage::Flight: paintFlight(cr, frame); break;
            case Stage::Impact: paintImpact(cr); break;
            case Stage::Burst: paintBurst(cr); break;
            case Stage::Spread: paintSpread(cr, (i + 1.0) / count); break;
            case Stage::Settle: paintSettle(cr, t); break;
            }
            return;
        }
        first += count;
    }
}

void drawIcon(cairo_t* cr, double size) {
    const double ink = kIconInk * size;
    const Point splat = kIconSplat * size;
    paintDrops(cr, splat, kIconSplatR * size, 1.0, 1.0, ink);
    paintSplat(cr, splat, kIconSplatR * size, 1.0, 0.9, kIconDripRun, ink);
    paintTomato(cr, {kIconTomato * size, kIconTomatoR * size, 0.02, -0.2}, ink);
}

}  // namespace assetgen
