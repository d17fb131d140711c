// Draws Bob: legs with trousers and shoes, arms with short sleeves and
// hands, a shirt over the body rectangle, a neck, and a round head with
// hair and a face. Every part sits on the hit shape the game uses, given
// below as fractions of the picture's width and height.
#include "bob_art.h"

#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// --- The hit shape (fractions of the picture; radii of the width) ----------
constexpr float kHeadX = 0.5f, kHeadY = 0.23f, kHeadR = 0.045f;
constexpr float kBodyX0 = 0.425f, kBodyX1 = 0.575f, kBodyY0 = 0.39f, kBodyY1 = 0.68f;
constexpr float kLimbR = 0.012f;
struct Segment {
    float ax, ay, bx, by;
};
constexpr Segment kLeftArm{0.43f, 0.43f, 0.34f, 0.57f};
constexpr Segment kRightArm{0.57f, 0.43f, 0.66f, 0.57f};
constexpr Segment kLeftLeg{0.45f, 0.68f, 0.40f, 0.91f};
constexpr Segment kRightLeg{0.55f, 0.68f, 0.60f, 0.91f};

// --- Proportions of the drawing (fractions of the width) -------------------
constexpr float kInk = 0.0034f;           // outline thickness
constexpr float kSleeveR = kLimbR + 0.0022f;   // short sleeve, a little wider than the arm
constexpr float kSleeveLength = 0.46f;         // of the arm, from the shoulder
constexpr float kForearmR = kLimbR - 0.0015f;  // with its outline it covers the arm
constexpr float kHandR = 0.0150f;
constexpr float kTrouserR = kLimbR + 0.0008f;
constexpr float kShoeRx = 0.0230f, kShoeRy = 0.0118f;
constexpr float kNeckHalfW = 0.0135f;
constexpr float kShirtCorner = 0.016f;
constexpr float kBeltTop = 0.630f, kBeltBottom = 0.655f;  // of the height

// --- Colours ----------------------------------------------------------------
constexpr Rgba kInkColour{58, 36, 48};
constexpr Rgba kSkin{255, 212, 170};
constexpr Rgba kSkinShade{240, 178, 138};
constexpr Rgba kBlush{255, 140, 140, 150};
constexpr Rgba kHair{122, 72, 36};
constexpr Rgba kHairShine{160, 104, 58};
constexpr Rgba kShirt{76, 166, 230};
constexpr Rgba kShirtShade{52, 132, 200};
constexpr Rgba kCollar{250, 250, 244};
constexpr Rgba kButton{250, 250, 244};
constexpr Rgba kTrousers{62, 78, 140};
constexpr Rgba kTrousersShade{46, 58, 112};
constexpr Rgba kBelt{110, 66, 34};
constexpr Rgba kBuckle{246, 196, 72};
constexpr Rgba kShoe{92, 52, 32};
constexpr Rgba kShoeShine{140, 90, 60};
constexpr Rgba kEye{42, 30, 40};
constexpr Rgba kEyeShine{255, 255, 255};
constexpr Rgba kMouth{138, 30, 44};
constexpr Rgba kTongue{255, 112, 126};
constexpr Rgba kTeeth{255, 255, 250};
constexpr Rgba kTomato{226, 38, 36};
constexpr Rgba kTomatoLight{255, 110, 86};
constexpr Rgba kSeed{255, 214, 92};

// Converts the picture's fractions into pixels.
struct Frame {
    float w, h;
    Vec2 at(float fx, float fy) const { return {fx * w, fy * h}; }
    float len(float fractionOfWidth) const { return fractionOfWidth * w; }
};

// Paints a part with an outline: first grown by the ink width in ink, then itself.
void inked(RgbaCanvas& c, const Frame& f, const Shape& part, Rgba fill) {
    c.fill(grow(part, f.len(kInk)), kInkColour);
    c.fill(part, fill);
}

// A band of shade along the side away from the light (upper left).
void shaded(RgbaCanvas& c, const Frame& f, const Shape& part, Rgba shade, float depth) {
    c.fill(crescent(part, {-f.len(depth), -f.len(depth)}), shade);
}

Vec2 unitFrom(Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    return d * (1.0f / std::hypot(d.x, d.y));
}

void drawLeg(RgbaCanvas& c, const Frame& f, const Segment& s, float outward) {
    const Vec2 hip = f.at(s.ax, s.ay - 0.02f);  // starts under the shirt
    const Vec2 ankle = f.at(s.bx, s.by);
    const Shape trouser = capsule(hip, ankle, f.len(kTrouserR));
    inked(c, f, trouser, kTrousers);
    shaded(c, f, trouser, kTrousersShade, 0.006f);

    const Vec2 toe = ankle + Vec2{outward * f.len(0.011f), f.len(0.0075f)};
    const Shape shoe = unite(ellipse(toe, f.len(kShoeRx), f.len(kShoeRy)),
                             roundRect({toe.x - f.len(kShoeRx) * 0.8f, toe.y, toe.x + f.len(kShoeRx) * 0.8f,
                                        toe.y + f.len(kShoeRy)},
                                       f.len(0.004f)));
    inked(c, f, shoe, kShoe);
    c.fill(ellipse(toe + Vec2{outward * f.len(0.009f), -f.len(0.005f)}, f.len(0.006f), f.len(0.0028f)),
           kShoeShine);
}

void drawArm(RgbaCanvas& c, const Frame& f, const Segment& s) {
    const Vec2 shoulder = f.at(s.ax, s.ay);
    const Vec2 wrist = f.at(s.bx, s.by);
    const Vec2 along = unitFrom(shoulder, wrist);

    inked(c, f, capsule(shoulder, wrist, f.len(kForearmR)), kSkin);
    const Vec2 palm = wrist + along * f.len(0.006f);
    const Vec2 thumbSide{-along.y * (wrist.x < shoulder.x ? -1.0f : 1.0f), along.x};
    const Shape hand = unite(circle(palm, f.len(kHandR)),
                             circle(palm + thumbSide * f.len(0.012f) - along * f.len(0.004f), f.len(0.0065f)));
    inked(c, f, hand, kSkin);
    shaded(c, f, hand, kSkinShade, 0.004f);

    const Vec2 elbow = lerp(shoulder, wrist, kSleeveLength);
    const Shape sleeve = capsule(shoulder, elbow, f.len(kSleeveR));
    inked(c, f, sleeve, kShirt);
    shaded(c, f, sleeve, kShirtShade, 0.006f);
}

void drawNeck(RgbaCanvas& c, const Frame& f) {
    const Vec2 top = f.at(kHeadX, kHeadY);
    const Box neck{top.x - f.len(kNeckHalfW), top.y, top.x + f.len(kNeckHalfW), f.at(0, kBodyY0 + 0.02f).y};
    inked(c, f, roundRect(neck, f.len(0.006f)), kSkinShade);
}

void drawShirtDetails(RgbaCanvas& c, const Frame& f) {
    const float cx = f.at(kHeadX, 0).x;
    const float top = f.at(0, kBodyY0).y;
    // The collar: two white points either side of the neck.
    for (float side : {-1.0f, 1.0f}) {
        const Shape flap = polygon({{cx, top + f.len(0.022f)},
                                    {cx + side * f.len(0.0165f), top - f.len(0.012f)},
                                    {cx + side * f.len(0.034f), top + f.len(0.008f)}});
        inked(c, f, flap, kCollar);
    }
    // Buttons down the front and a pocket on the left of his chest.
    for (int i = 0; i < 3; ++i) {
        const Vec2 at{cx, top + f.len(0.034f + 0.024f * static_cast<float>(i))};
        inked(c, f, circle(at, f.len(0.0038f)), kButton);
    }
    const Vec2 pocket = f.at(0.535f, 0.47f);
    const Box pocketBox{pocket.x - f.len(0.016f), pocket.y - f.len(0.012f), pocket.x + f.len(0.016f),
                        pocket.y + f.len(0.014f)};
    const Shape pocketShape = roundRect(pocketBox, f.len(0.005f));
    c.fill(subtract(grow(pocketShape, f.len(kInk * 0.7f)), pocketShape), kInkColour);
    const Box hem{pocketBox.x0, pocketBox.y0, pocketBox.x1, pocketBox.y0 + f.len(0.0035f)};
    c.fill(roundRect(hem, f.len(0.001f)), kInkColour);
}

void drawWaist(RgbaCanvas& c, const Frame& f, const Shape& shirt) {
    const Box waist{f.at(kBodyX0, 0).x - f.len(kInk), f.at(0, kBeltTop).y, f.at(kBodyX1, 0).x + f.len(kInk),
                    f.at(0, kBodyY1).y + f.len(kInk)};
    const Shape trousers = intersect(shirt, roundRect(waist, 0));
    c.fill(trousers, kTrousers);
    const Shape belt = intersect(shirt, roundRect({waist.x0, waist.y0, waist.x1, f.at(0, kBeltBottom).y}, 0));
    inked(c, f, belt, kBelt);
    const Vec2 buckle = f.at(kHeadX, (kBeltTop + kBeltBottom) * 0.5f);
    const float half = f.len(0.0095f);
    const Box outer{buckle.x - half, buckle.y - half * 0.85f, buckle.x + half, buckle.y + half * 0.85f};
    inked(c, f, roundRect(outer, f.len(0.002f)), kBuckle);
    const Box hole{buckle.x - half * 0.45f, buckle.y - half * 0.35f, buckle.x + half * 0.45f, buckle.y + half * 0.35f};
    c.fill(roundRect(hole, f.len(0.001f)), kBelt);
}

void drawTorso(RgbaCanvas& c, const Frame& f) {
    const Vec2 a = f.at(kBodyX0, kBodyY0);
    const Vec2 b = f.at(kBodyX1, kBodyY1);
    const Shape shirt = roundRect({a.x, a.y, b.x, b.y}, f.len(kShirtCorner));
    inked(c, f, shirt, kShirt);
    shaded(c, f, shirt, kShirtShade, 0.010f);
    drawWaist(c, f, shirt);
    drawShirtDetails(c, f);
}

// --- The head -----------------------------------------------------------------

struct Head {
    Vec2 centre;
    float r;
    Vec2 at(float dx, float dy) const { return centre + Vec2{dx * r, dy * r}; }
};

void drawHair(RgbaCanvas& c, const Frame& f, const Head& h) {
    // Hair over the top of the head with a fringe swept to one side, and a
    // tuft of three spikes standing up.
    const Shape fringe = unite({halfPlane(h.at(0, -0.50f), {0.22f, 1.0f}),
                                ellipse(h.at(-0.52f, -0.44f), 0.40f * h.r, 0.20f * h.r, 0.55f),
                                ellipse(h.at(0.12f, -0.50f), 0.34f * h.r, 0.12f * h.r, 0.25f)});
    const Shape cap = intersect(circle(h.centre, h.r), fringe);
    const Shape spikes = polygon({h.at(-0.46f, -0.78f), h.at(-0.30f, -1.16f), h.at(-0.12f, -0.96f),
                                  h.at(0.04f, -1.24f), h.at(0.16f, -0.96f), h.at(0.36f, -1.10f), h.at(0.46f, -0.78f)});
    const Shape tuft = grow(spikes, 0.04f * h.r);  // rounds the tips
    c.fill(grow(tuft, f.len(kInk)), kInkColour);
    c.fill(tuft, kHair);
    c.fill(cap, kHair);
    c.fill(ellipse(h.at(-0.40f, -0.70f), 0.20f * h.r, 0.07f * h.r, -0.55f), kHairShine);
}

void drawHeadShape(RgbaCanvas& c, const Frame& f, const Head& h) {
    for (float side : {-1.0f, 1.0f}) {
        const Shape ear = circle(h.at(side * 0.98f, 0.08f), 0.2f * h.r);
        inked(c, f, ear, kSkin);
        c.fill(circle(h.at(side * 1.0f, 0.1f), 0.09f * h.r), kSkinShade);
    }
    const Shape face = circle(h.centre, h.r);
    inked(c, f, face, kSkin);
    shaded(c, f, face, kSkinShade, 0.006f);
    drawHair(c, f, h);
}

void drawBrow(RgbaCanvas& c, const Head& h, float side) {
    c.fill(arc(h.at(side * 0.38f, 0.02f), 0.40f * h.r, -0.68f * kPi, -0.34f * kPi, 0.03f * h.r), kHair);
}

void drawOpenEyes(RgbaCanvas& c, const Head& h) {
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 eye = h.at(side * 0.36f, -0.08f);
        c.fill(ellipse(eye, 0.12f * h.r, 0.18f * h.r), kEye);
        c.fill(circle(eye + Vec2{0.045f * h.r, -0.07f * h.r}, 0.055f * h.r), kEyeShine);
        drawBrow(c, h, side);
    }
}

void drawHappyEyes(RgbaCanvas& c, const Head& h) {
    for (float side : {-1.0f, 1.0f}) {
        c.fill(arc(h.at(side * 0.36f, 0.0f), 0.15f * h.r, 1.05f * kPi, 1.95f * kPi, 0.055f * h.r), kEye);
        drawBrow(c, h, side);
    }
}

void drawCheeksAndNose(RgbaCanvas& c, const Head& h) {
    for (float side : {-1.0f, 1.0f}) c.fill(ellipse(h.at(side * 0.58f, 0.26f), 0.17f * h.r, 0.10f * h.r), kBlush);
    c.fill(ellipse(h.at(0.0f, 0.14f), 0.12f * h.r, 0.09f * h.r), kSkinShade);
}

// A wide open grin: the lower half of an ellipse with teeth and a tongue.
void drawGrin(RgbaCanvas& c, const Frame& f, const Head& h) {
    const Shape oval = ellipse(h.at(0, 0.30f), 0.40f * h.r, 0.36f * h.r);
    const Shape mouth = intersect(oval, halfPlane(h.at(0, 0.30f), {0, -1}));
    c.fill(grow(mouth, f.len(kInk) * 0.8f), kInkColour);
    c.fill(mouth, kMouth);
    c.fill(intersect(mouth, ellipse(h.at(0, 0.62f), 0.26f * h.r, 0.16f * h.r)), kTongue);
    c.fill(intersect(mouth, halfPlane(h.at(0, 0.40f), {0, 1})), kTeeth);
}

// Mouth wide open as he eats: a tall oval with a tongue and top teeth.
void drawEatingMouth(RgbaCanvas& c, const Frame& f, const Head& h) {
    const Shape mouth = ellipse(h.at(0, 0.44f), 0.38f * h.r, 0.40f * h.r);
    c.fill(grow(mouth, f.len(kInk) * 0.8f), kInkColour);
    c.fill(mouth, kMouth);
    c.fill(intersect(mouth, ellipse(h.at(0.04f, 0.80f), 0.28f * h.r, 0.20f * h.r)), kTongue);
    c.fill(intersect(mouth, halfPlane(h.at(0, 0.15f), {0, 1})), kTeeth);
}

// The splat of a tomato that just hit him: a lobed red blob on his brow,
// juice running down his nose, seeds and a few flying drops.
void drawFaceSplat(RgbaCanvas& c, const Frame& f, const Head& h) {
    const Vec2 centre = h.at(0.06f, -0.60f);
    const float r = 0.35f * h.r;
    auto edge = [r](float a) {
        return r * (1.0f + 0.16f * std::sin(5.0f * a + 0.6f) + 0.08f * std::sin(9.0f * a + 2.0f));
    };
    const Shape splat = unite({blob(centre, edge),
                               capsule(centre, h.at(0.0f, -0.06f), 0.065f * h.r),  // a drip down his nose
                               circle(h.at(0.0f, -0.04f), 0.095f * h.r),
                               capsule(centre, h.at(0.40f, -0.22f), 0.05f * h.r),  // and one over his brow
                               circle(h.at(0.40f, -0.21f), 0.07f * h.r)});
    c.fill(grow(splat, f.len(kInk)), kInkColour);
    c.fill(splat, kTomato);
    c.fill(blob(centre + Vec2{-0.05f * h.r, -0.05f * h.r},
                [r](float a) { return 0.5f * r * (1.0f + 0.2f * std::sin(4.0f * a)); }),
           kTomatoLight);
    for (Vec2 seed : {Vec2{-0.12f, 0.02f}, Vec2{0.12f, -0.10f}, Vec2{0.06f, 0.14f}}) {
        c.fill(ellipse(centre + seed * h.r, 0.06f * h.r, 0.04f * h.r, 0.5f), kSeed);
    }
    for (Vec2 drop : {Vec2{-0.64f, -0.60f}, Vec2{0.74f, -0.66f}}) {
        const Shape dot = circle(h.at(drop.x, drop.y), 0.08f * h.r);
        c.fill(grow(dot, f.len(kInk) * 0.8f), kInkColour);
        c.fill(dot, kTomato);
    }
}

void drawHead(RgbaCanvas& c, const Frame& f, BobMood mood) {
    const Head h{f.at(kHeadX, kHeadY), f.len(kHeadR)};
    drawHeadShape(c, f, h);
    drawCheeksAndNose(c, h);
    if (mood == BobMood::Idle) {
        drawOpenEyes(c, h);
        drawGrin(c, f, h);
    } else {
        drawHappyEyes(c, h);
        drawEatingMouth(c, f, h);
        drawFaceSplat(c, f, h);
    }
}

}  // namespace

RgbaCanvas drawBob(BobMood mood, int width) {
    const int height = width * 9 / 16;
    RgbaCanvas canvas(width, height);
    const Frame f{static_cast<float>(width), static_cast<float>(height)};
    drawLeg(canvas, f, kLeftLeg, -1.0f);
    drawLeg(canvas, f, kRightLeg, 1.0f);
    drawArm(canvas, f, kLeftArm);
    drawArm(canvas, f, kRightArm);
    drawNeck(canvas, f);
    drawTorso(canvas, f);
    drawHead(canvas, f, mood);
    return canvas;
}

}  // namespace assetgen
