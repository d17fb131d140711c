// Draws Bob: legs with trousers and shoes, arms with short sleeves and
// hands, a shirt over the body rectangle, a neck, and a round head with
// hair and a face. Every part sits on the hit shape the game uses, given
// below as fractions of the picture's width and height.
#include "bob_art.h"

#include "paint.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

// --- The hit shape (fractions of the picture; radii of the width) ----------
constexpr double kHeadX = 0.5, kHeadY = 0.23, kHeadR = 0.045;
constexpr double kBodyX0 = 0.425, kBodyX1 = 0.575, kBodyY0 = 0.39, kBodyY1 = 0.68;
constexpr double kLimbR = 0.012;
struct Segment {
    double ax, ay, bx, by;
};
constexpr Segment kLeftArm{0.43, 0.43, 0.34, 0.57};
constexpr Segment kRightArm{0.57, 0.43, 0.66, 0.57};
constexpr Segment kLeftLeg{0.45, 0.68, 0.40, 0.91};
constexpr Segment kRightLeg{0.55, 0.68, 0.60, 0.91};

// --- Proportions of the drawing (fractions of the width) -------------------
constexpr double kInkW = 0.0030;              // outline thickness
constexpr double kSleeveR = kLimbR + 0.0024;  // short sleeve, a little wider than the arm
constexpr double kSleeveLength = 0.46;        // of the arm, from the shoulder
constexpr double kForearmR = kLimbR - 0.0012; // with its outline it covers the arm
constexpr double kHandR = 0.0145;
constexpr double kTrouserR = kLimbR + 0.0008;
constexpr double kShoeRx = 0.0225, kShoeRy = 0.0115;
constexpr double kNeckHalfW = 0.0135;
constexpr double kShirtCorner = 0.016;
constexpr double kBeltTop = 0.630, kBeltBottom = 0.655;  // of the height

// --- Colours ----------------------------------------------------------------
constexpr Colour kInkColour = rgb(58, 36, 48);
constexpr Colour kSkin = rgb(255, 216, 176);
constexpr Colour kSkinShade = rgb(236, 170, 130);
constexpr Colour kBlush = rgb(255, 130, 130, 120);
constexpr Colour kHair = rgb(122, 72, 36);
constexpr Colour kHairShine = rgb(176, 116, 66);
constexpr Colour kShirt = rgb(88, 176, 236);
constexpr Colour kShirtShade = rgb(44, 120, 190);
constexpr Colour kCollar = rgb(250, 250, 244);
constexpr Colour kTrousers = rgb(70, 88, 152);
constexpr Colour kTrousersShade = rgb(40, 52, 104);
constexpr Colour kBelt = rgb(110, 66, 34);
constexpr Colour kBuckle = rgb(246, 196, 72);
constexpr Colour kShoe = rgb(104, 60, 36);
constexpr Colour kShoeShade = rgb(64, 36, 24);
constexpr Colour kShine = rgb(255, 255, 255, 150);
constexpr Colour kEye = rgb(42, 30, 40);
constexpr Colour kEyeShine = rgb(255, 255, 255);
constexpr Colour kMouth = rgb(138, 30, 44);
constexpr Colour kTongue = rgb(255, 112, 126);
constexpr Colour kTeeth = rgb(255, 255, 250);
constexpr Colour kTomato = rgb(230, 38, 34);
constexpr Colour kTomatoLight = rgb(255, 112, 84);
constexpr Colour kTomatoDark = rgb(178, 18, 26);
constexpr Colour kSeed = rgb(255, 214, 92);

// Converts the picture's fractions into pixels.
struct Frame {
    double w, h;
    Point at(double fx, double fy) const { return {fx * w, fy * h}; }
    double len(double fractionOfWidth) const { return fractionOfWidth * w; }
    Ink ink(double scale = 1) const { return {kInkColour, len(kInkW) * scale}; }
};

Point unitFrom(Point a, Point b) {
    const Point d = b - a;
    return d * (1.0 / std::hypot(d.x, d.y));
}

// Shaded across a bar from a to b: light on its upper left side.
Paint barShade(Point a, Point b, double radius, Colour light, Colour dark) {
    const Point along = unitFrom(a, b);
    Point side{-along.y, along.x};
    if (side.x + side.y > 0) side = side * -1.0;  // towards the upper left
    const Point mid = lerp(a, b, 0.5);
    return linearShade(mid + side * (radius * 0.6), mid - side * radius, light, dark);
}

void drawLeg(cairo_t* cr, const Frame& f, const Segment& s, double outward) {
    const Point hip = f.at(s.ax, s.ay - 0.02);  // starts under the shirt
    const Point ankle = f.at(s.bx, s.by);
    const double r = f.len(kTrouserR);
    inkedBar(cr, hip, ankle, r, barShade(hip, ankle, r, kTrousers, kTrousersShade), f.ink());

    const Point toe = ankle + Point{outward * f.len(0.011), f.len(0.0075)};
    const double rx = f.len(kShoeRx), ry = f.len(kShoeRy);
    inkedFill(
        cr,
        [&](cairo_t* c) {
            ellipsePath(c, toe, rx, ry);
            roundBoxPath(c, {toe.x - rx * 0.8, toe.y}, {toe.x + rx * 0.8, toe.y + ry}, f.len(0.004));
        },
        linearShade(toe - Point{0, ry}, toe + Point{0, ry}, kShoe, kShoeShade), f.ink());
    fill(cr, [&](cairo_t* c) { ellipsePath(c, toe + Point{outward * f.len(0.009), -f.len(0.005)}, f.len(0.006), f.len(0.0026)); },
         solid(kShine));
}

void drawArm(cairo_t* cr, const Frame& f, const Segment& s) {
    const Point shoulder = f.at(s.ax, s.ay);
    const Point wrist = f.at(s.bx, s.by);
    const Point along = unitFrom(shoulder, wrist);

    inkedBar(cr, shoulder, wrist, f.len(kForearmR), solid(kSkin), f.ink());
    const Point palm = wrist + along * f.len(0.006);
    const Point thumbSide = Point{-along.y, along.x} * (wrist.x < shoulder.x ? -1.0 : 1.0);
    const double handR = f.len(kHandR);
    inkedFill(
        cr,
        [&](cairo_t* c) {
            circlePath(c, palm, handR);
            circlePath(c, palm + thumbSide * f.len(0.012) - along * f.len(0.004), f.len(0.0062));
        },
        roundShade(palm - Point{handR * 0.4, handR * 0.4}, palm, handR * 1.2, kSkin, kSkinShade), f.ink());

    const Point elbow = lerp(shoulder, wrist, kSleeveLength);
    const double sleeveR = f.len(kSleeveR);
    inkedBar(cr, shoulder, elbow, sleeveR, barShade(shoulder, elbow, sleeveR, kShirt, kShirtShade), f.ink());
}

void drawNeck(cairo_t* cr, const Frame& f) {
    const Point top = f.at(kHeadX, kHeadY);
    const Point a{top.x - f.len(kNeckHalfW), top.y};
    const Point b{top.x + f.len(kNeckHalfW), f.at(0, kBodyY0 + 0.02).y};
    inkedFill(cr, [&](cairo_t* c) { roundBoxPath(c, a, b, f.len(0.006)); }, solid(kSkinShade), f.ink());
}

void drawShirtDetails(cairo_t* cr, const Frame& f) {
    const double cx = f.at(kHeadX, 0).x;
    const double top = f.at(0, kBodyY0).y;
    // The collar: two white points either side of the neck.
    for (double side : {-1.0, 1.0}) {
        inkedFill(
            cr,
            [&](cairo_t* c) {
                polygonPath(c, {{cx, top + f.len(0.022)},
                                {cx + side * f.len(0.0165), top - f.len(0.012)},
                                {cx + side * f.len(0.034), top + f.len(0.008)}});
            },
            solid(kCollar), f.ink());
    }
    // Buttons down the front and a pocket on his chest.
    for (int i = 0; i < 3; ++i) {
        const Point at{cx, top + f.len(0.034 + 0.024 * i)};
        inkedFill(cr, [&](cairo_t* c) { circlePath(c, at, f.len(0.0036)); }, solid(kCollar), f.ink(0.8));
    }
    const Point pocket = f.at(0.535, 0.47);
    const Point a = pocket - Point{f.len(0.016), f.len(0.012)};
    const Point b = pocket + Point{f.len(0.016), f.len(0.014)};
    cairo_save(cr);
    cairo_new_path(cr);
    roundBoxPath(cr, a, b, f.len(0.005));
    cairo_set_source_rgba(cr, kInkColour.r, kInkColour.g, kInkColour.b, 1);
    cairo_set_line_width(cr, f.len(kInkW) * 0.7);
    cairo_stroke(cr);
    cairo_restore(cr);
    line(cr, {a.x, a.y + f.len(0.0035)}, {b.x, a.y + f.len(0.0035)}, f.len(kInkW) * 0.7, kInkColour);
}

void drawWaist(cairo_t* cr, const Frame& f, const PathFn& shirt) {
    cairo_save(cr);
    clipTo(cr, shirt);
    const Point trousersTop{0, f.at(0, kBeltTop).y};
    fill(cr, [&](cairo_t* c) { cairo_rectangle(c, 0, trousersTop.y, f.w, f.h - trousersTop.y); },
         solid(kTrousers));
    const double beltBottom = f.at(0, kBeltBottom).y;
    fill(cr, [&](cairo_t* c) { cairo_rectangle(c, 0, trousersTop.y, f.w, beltBottom - trousersTop.y); },
         solid(kBelt));
    line(cr, {0, trousersTop.y}, {f.w, trousersTop.y}, f.len(kInkW), kInkColour);
    line(cr, {0, beltBottom}, {f.w, beltBottom}, f.len(kInkW), kInkColour);
    cairo_restore(cr);

    const Point buckle = f.at(kHeadX, (kBeltTop + kBeltBottom) * 0.5);
    const double half = f.len(0.0095);
    inkedFill(
        cr,
        [&](cairo_t* c) {
            roundBoxPath(c, buckle - Point{half, half * 0.85}, buckle + Point{half, half * 0.85}, f.len(0.002));
        },
        solid(kBuckle), f.ink());
    fill(cr,
         [&](cairo_t* c) {
             roundBoxPath(c, buckle - Point{half * 0.45, half * 0.35}, buckle + Point{half * 0.45, half * 0.35},
                          f.len(0.001));
         },
         solid(kBelt));
}

void drawTorso(cairo_t* cr, const Frame& f) {
    const Point a = f.at(kBodyX0, kBodyY0);
    const Point b = f.at(kBodyX1, kBodyY1);
    const PathFn shirt = [&](cairo_t* c) { roundBoxPath(c, a, b, f.len(kShirtCorner)); };
    inkedFill(cr, shirt, linearShade(a, {b.x, a.y + (b.x - a.x) * 0.4}, kShirt, kShirtShade), f.ink());
    // Light from the upper left: a soft shine down the shirt's left side.
    fill(cr, [&](cairo_t* c) { roundBoxPath(c, a + Point{f.len(0.010), f.len(0.030)}, {a.x + f.len(0.020), f.at(0, 0.58).y}, f.len(0.005)); },
         solid(rgb(255, 255, 255, 60)));
    drawWaist(cr, f, shirt);
    drawShirtDetails(cr, f);
}

// --- The head -----------------------------------------------------------------

struct Head {
    Point centre;
    double r;
    Point at(double dx, double dy) const { return centre + Point{dx * r, dy * r}; }
};

void drawHair(cairo_t* cr, const Frame& f, const Head& h) {
    // A tuft of three spikes standing up, then hair over the top of the head
    // with a fringe swept to one side.
    const std::vector<Point> spikes{h.at(-0.46, -0.78), h.at(-0.30, -1.16), h.at(-0.12, -0.96), h.at(0.04, -1.24),
                                    h.at(0.16, -0.96),  h.at(0.36, -1.10),  h.at(0.46, -0.78)};
    inkedFill(cr, [&](cairo_t* c) { polygonPath(c, spikes); }, solid(kHair), f.ink());

    cairo_save(cr);
    clipTo(cr, [&](cairo_t* c) { circlePath(c, h.centre, h.r); });
    const PathFn cap = [&](cairo_t* c) {
        // Everything above a line that falls gently to the right.
        polygonPath(c, {h.at(-1.2, -1.2), h.at(1.2, -1.2), h.at(1.2, -0.50 - 0.22 * 1.2),
                        h.at(-1.2, -0.50 + 0.22 * 1.2)});
        ellipsePath(c, h.at(-0.52, -0.44), 0.40 * h.r, 0.20 * h.r, 0.55);
        ellipsePath(c, h.at(0.12, -0.50), 0.34 * h.r, 0.12 * h.r, 0.25);
    };
    fill(cr, cap, linearShade(h.at(-0.5, -1.0), h.at(0.5, -0.3), kHair, mix(kHair, kInkColour, 0.3)));
    cairo_restore(cr);
    fill(cr, [&](cairo_t* c) { ellipsePath(c, h.at(-0.40, -0.70), 0.20 * h.r, 0.07 * h.r, -0.55); },
         solid(kHairShine));
}

void drawHeadShape(cairo_t* cr, const Frame& f, const Head& h) {
    for (double side : {-1.0, 1.0}) {
        inkedFill(cr, [&](cairo_t* c) { circlePath(c, h.at(side * 0.98, 0.08), 0.2 * h.r); }, solid(kSkin), f.ink());
        fill(cr, [&](cairo_t* c) { circlePath(c, h.at(side * 1.0, 0.1), 0.09 * h.r); }, solid(kSkinShade));
    }
    inkedFill(cr, [&](cairo_t* c) { circlePath(c, h.centre, h.r); },
              roundShade(h.at(-0.35, -0.35), h.centre, h.r * 1.15, kSkin, kSkinShade), f.ink());
    drawHair(cr, f, h);
}

void drawBrow(cairo_t* cr, const Head& h, double side) {
    cairo_save(cr);
    cairo_new_path(cr);
    const Point c = h.at(side * 0.38, 0.02);
    cairo_arc(cr, c.x, c.y, 0.40 * h.r, -0.68 * kPi, -0.34 * kPi);
    cairo_set_source_rgba(cr, kHair.r, kHair.g, kHair.b, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.06 * h.r);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawOpenEyes(cairo_t* cr, const Head& h) {
    for (double side : {-1.0, 1.0}) {
        const Point eye = h.at(side * 0.36, -0.08);
        fill(cr, [&](cairo_t* c) { ellipsePath(c, eye, 0.12 * h.r, 0.18 * h.r); }, solid(kEye));
        fill(cr, [&](cairo_t* c) { circlePath(c, eye + Point{0.045 * h.r, -0.07 * h.r}, 0.055 * h.r); },
             solid(kEyeShine));
        drawBrow(cr, h, side);
    }
}

// Squeezed shut with joy: two arcs curving up.
void drawHappyEyes(cairo_t* cr, const Head& h) {
    for (double side : {-1.0, 1.0}) {
        const Point c = h.at(side * 0.36, 0.0);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, 0.15 * h.r, 1.05 * kPi, 1.95 * kPi);
        cairo_set_source_rgba(cr, kEye.r, kEye.g, kEye.b, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 0.065 * h.r);
        cairo_stroke(cr);
        cairo_restore(cr);
        drawBrow(cr, h, side);
    }
}

void drawCheeksAndNose(cairo_t* cr, const Head& h) {
    for (double side : {-1.0, 1.0}) {
        fill(cr, [&](cairo_t* c) { ellipsePath(c, h.at(side * 0.58, 0.26), 0.17 * h.r, 0.10 * h.r); }, solid(kBlush));
    }
    fill(cr, [&](cairo_t* c) { ellipsePath(c, h.at(0.0, 0.14), 0.12 * h.r, 0.09 * h.r); }, solid(kSkinShade));
}

// An open mouth: its outline filled dark, a tongue at the bottom and a row
// of top teeth, both kept inside the outline. Tongue and teeth are given in
// head radii from the head's centre.
struct Mouth {
    PathFn outline;
    Point tongue;
    double tongueRx, tongueRy;
    double teethTop, teethHeight;
};

void drawMouth(cairo_t* cr, const Frame& f, const Head& h, const Mouth& m) {
    inkedFill(cr, m.outline, solid(kMouth), f.ink(0.8));
    cairo_save(cr);
    clipTo(cr, m.outline);
    fill(cr, [&](cairo_t* c) { ellipsePath(c, h.at(m.tongue.x, m.tongue.y), m.tongueRx * h.r, m.tongueRy * h.r); },
         solid(kTongue));
    fill(cr, [&](cairo_t* c) { cairo_rectangle(c, h.at(-1, 0).x, h.at(0, m.teethTop).y, 2 * h.r, m.teethHeight * h.r); },
         solid(kTeeth));
    cairo_restore(cr);
}

// A wide open grin: the lower half of an ellipse with teeth and a tongue.
void drawGrin(cairo_t* cr, const Frame& f, const Head& h) {
    const PathFn lowerHalf = [&](cairo_t* c) {
        const Point m = h.at(0, 0.30);
        cairo_new_sub_path(c);
        cairo_save(c);
        cairo_translate(c, m.x, m.y);
        cairo_scale(c, 0.40 * h.r, 0.36 * h.r);
        cairo_arc(c, 0, 0, 1, 0, kPi);
        cairo_restore(c);
        cairo_close_path(c);
    };
    drawMouth(cr, f, h, {lowerHalf, {0, 0.62}, 0.26, 0.16, 0.2, 0.2});
}

// Mouth wide open as he eats: a tall oval with a tongue and top teeth.
void drawEatingMouth(cairo_t* cr, const Frame& f, const Head& h) {
    const PathFn oval = [&](cairo_t* c) { ellipsePath(c, h.at(0, 0.44), 0.38 * h.r, 0.40 * h.r); };
    drawMouth(cr, f, h, {oval, {0.04, 0.80}, 0.28, 0.20, 0.0, 0.15});
}

// The splat of a tomato that just hit him: a lobed red blob on his brow,
// juice running down his nose and over his brow, seeds and flying drops.
void drawFaceSplat(cairo_t* cr, const Frame& f, const Head& h) {
    const Point centre = h.at(0.06, -0.60);
    const double r = 0.35 * h.r;
    const PathFn splat = [&](cairo_t* c) {
        blobPath(c, centre, [r](double a) {
            return r * (1.0 + 0.16 * std::sin(5.0 * a + 0.6) + 0.08 * std::sin(9.0 * a + 2.0));
        });
        cairo_new_sub_path(c);
        const Point nose = h.at(0.0, -0.06);
        const Point brow = h.at(0.40, -0.22);
        for (auto [to, width] : std::array<std::pair<Point, double>, 2>{{{nose, 0.065}, {brow, 0.05}}}) {
            // A drip as a thin quad from the splat's centre.
            const Point along = unitFrom(centre, to);
            // Clockwise like the blob, so that their union fills without holes.
            const Point side = Point{along.y, -along.x} * (width * h.r);
            polygonPath(c, {centre + side, to + side, to - side, centre - side});
        }
        circlePath(c, nose, 0.095 * h.r);
        circlePath(c, brow, 0.07 * h.r);
    };
    inkedFill(cr, splat, roundShade(centre - Point{r * 0.3, r * 0.3}, centre, r * 1.4, kTomatoLight, kTomatoDark),
              f.ink());
    fill(cr, [&](cairo_t* c) { ellipsePath(c, centre - Point{0.05 * h.r, 0.05 * h.r}, 0.5 * r, 0.42 * r); },
         solid(mix(kTomato, kTomatoLight, 0.6)));
    for (Point seed : {Point{-0.12, 0.02}, Point{0.12, -0.10}, Point{0.06, 0.14}}) {
        fill(cr, [&](cairo_t* c) { ellipsePath(c, centre + seed * h.r, 0.06 * h.r, 0.04 * h.r, 0.5); }, solid(kSeed));
    }
    for (Point drop : {Point{-0.64, -0.60}, Point{0.74, -0.66}}) {
        inkedFill(cr, [&](cairo_t* c) { circlePath(c, h.at(drop.x, drop.y), 0.08 * h.r); }, solid(kTomato), f.ink(0.8));
    }
}

void drawHead(cairo_t* cr, const Frame& f, BobMood mood) {
    const Head h{f.at(kHeadX, kHeadY), f.len(kHeadR)};
    drawHeadShape(cr, f, h);
    drawCheeksAndNose(cr, h);
    if (mood == BobMood::Idle) {
        drawOpenEyes(cr, h);
        drawGrin(cr, f, h);
    } else {
        drawHappyEyes(cr, h);
        drawEatingMouth(cr, f, h);
        drawFaceSplat(cr, f, h);
    }
}

}  // namespace

void drawBob(cairo_t* cr, double width, double height, BobMood mood) {
    const Frame f{width, height};
    drawLeg(cr, f, kLeftLeg, -1.0);
    drawLeg(cr, f, kRightLeg, 1.0);
    drawArm(cr, f, kLeftArm);
    drawArm(cr, f, kRightArm);
    drawNeck(cr, f);
    drawTorso(cr, f);
    drawHead(cr, f, mood);
}

}  // namespace assetgen
