// Signed distances of the generator's shapes and the ways to combine them.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace assetgen {

namespace {

// Builds shapes as closures that return a signed distance, paired with a box around their inside.
// The combining functions copy the closures of their operands, so a result does not depend on the
// operands staying alive, and one query runs down through the whole nest. Union, intersection and
// cutting are a min, a max and a max with a negated distance: the sign stays right, but away from
// the edge the value can be an estimate.
constexpr float kUnbounded = 1.0e6f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float length(Vec2 v) { return std::hypot(v.x, v.y); }
float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = dot(ab, ab);
    // The projection is clamped to the segment's ends: for a = {0, 0}, b = {10, 0}, p = {13, 4}, t
    // goes from 1.3 to 1 and the distance is 5. A segment of zero length counts as the point a.
    const float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return length(p - (a + ab * t));
}

Box boxAround(Vec2 c, float rx, float ry) { return {c.x - rx, c.y - ry, c.x + rx, c.y + ry}; }

Box boxUnion(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Box boxIntersection(Box a, Box b) {
    // Boxes that do not overlap give x0 > x1 or y0 > y1, which counts as empty.
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

Shape circle(Vec2 centre, float radius) {
    return {[=](Vec2 p) { return length(p - centre) - radius; }, boxAround(centre, radius, radius)};
}

Shape ellipse(Vec2 centre, float rx, float ry, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    auto distance = [=](Vec2 p) {
        const Vec2 d = p - centre;
        const Vec2 q{d.x * c + d.y * s, -d.x * s + d.y * c};  // into the ellipse's own axes
        // k0 is below 1 inside and above 1 outside. For radii 20 and 10 and q = {30, 0}, k0 is 1.5
        // and k1 is 0.075, which gives 10.
        const float k0 = length({q.x / rx, q.y / ry});
        const float k1 = length({q.x / (rx * rx), q.y / (ry * ry)});
        // k1 is zero at the centre, where the division below would fail; the nearest edge is the
        // smaller radius away.
        if (k1 == 0) return -std::min(rx, ry);
        return k0 * (k0 - 1.0f) / k1;  // first-order distance estimate
    };
    // Half the width and height of the turned ellipse; after a quarter turn ex equals ry and ey
    // equals rx.
    const float ex = std::sqrt(rx * rx * c * c + ry * ry * s * s);
    const float ey = std::sqrt(rx * rx * s * s + ry * ry * c * c);
    return {distance, boxAround(centre, ex, ey)};
}

Shape roundRect(Box box, float cornerRadius) {
    const Vec2 centre{(box.x0 + box.x1) * 0.5f, (box.y0 + box.y1) * 0.5f};
    const Vec2 half{(box.x1 - box.x0) * 0.5f, (box.y1 - box.y0) * 0.5f};
    // A radius above half the shorter side would turn the inner box inside out.
    const float r = std::min({cornerRadius, half.x, half.y});
    auto distance = [=](Vec2 p) {
        // q is measured from the corner of the box shrunk by r. For a 40 x 20 box at the origin
        // with r = 5, the point {38, 19} gives q = {3, 4}, length 5, and so distance 0: it lies on
        // the rounded corner.
        const Vec2 q{std::abs(p.x - centre.x) - half.x + r, std::abs(p.y - centre.y) - half.y + r};
        const float outside = length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)});
        return outside + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
    return {distance, box};
}

Shape capsule(Vec2 a, Vec2 b, float radius) {
    return {[=](Vec2 p) { return segmentDistance(p, a, b) - radius; },
            boxUnion(boxAround(a, radius, radius), boxAround(b, radius, radius))};
}

Shape arc(Vec2 centre, float radius, float a0, float a1, float halfThickness) {
    const float span = a1 - a0;
    const Vec2 end0 = centre + Vec2{std::cos(a0), std::sin(a0)} * radius;
    const Vec2 end1 = centre + Vec2{std::cos(a1), std::sin(a1)} * radius;
    auto distance = [=](Vec2 p) {
        const Vec2 d = p - centre;
        // The angle past a0, brought into 0 to 2 pi. Adding two full turns keeps the argument of
        // fmod from going negative for a0 up to 3 pi.
        const float along = std::fmod(std::atan2(d.y, d.x) - a0 + 2 * kTwoPi, kTwoPi);
        if (along <= span) return std::abs(length(d) - radius) - halfThickness;
        return std::min(length(p - end0), length(p - end1)) - halfThickness;
    };
    const float reach = radius + halfThickness;
    // The box covers the full ring, whatever the span.
    return {distance, boxAround(centre, reach, reach)};
}

Shape polygon(std::vector<Vec2> points) {
    // The box starts inside out, so the first point replaces it; without points it stays empty.
    Box bounds{kUnbounded, kUnbounded, -kUnbounded, -kUnbounded};
    for (Vec2 p : points) bounds = boxUnion(bounds, {p.x, p.y, p.x, p.y});
    auto distance = [pts = std::move(points)](Vec2 p) {
        float nearest = kUnbounded;
        bool inside = false;
        // j trails i and starts at the last point, which closes the outline.
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vec2 a = pts[j];
            const Vec2 b = pts[i];
            nearest = std::min(nearest, segmentDistance(p, a, b));
            // Counts the edges crossed to the right of p. The strict test on both ends counts a
            // shared corner once and skips level edges, so b.y - a.y is never zero here.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) {
                inside = !inside;
            }
        }
        return inside ? -nearest : nearest;
    };
    return {distance, bounds};
}

Shape blob(Vec2 centre, const std::function<float(float)>& radius, int points) {
    std::vector<Vec2> outline;
    outline.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(points);
        // The radius function is called only now, so it need not outlive this call.
        outline.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius(a));
    }
    return polygon(std::move(outline));
}

Shape halfPlane(Vec2 p, Vec2 n) {
    // A unit normal makes the result a distance in pixels; n must not be zero.
    const Vec2 unit = n * (1.0f / length(n));
    return {[=](Vec2 q) { return dot(q - p, unit); }, {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded}};
}

Shape grow(const Shape& s, float by) {
    const Box b = s.bounds;
    // A negative by shrinks the shape and its box.
    return {[d = s.distance, by](Vec2 p) { return d(p) - by; }, {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}};
}

Shape moved(const Shape& s, Vec2 by) {
    const Box b = s.bounds;
    // Moving the shape by an offset means asking the old one at the point moved back.
    return {[d = s.distance, by](Vec2 p) { return d(p - by); },
            {b.x0 + by.x, b.y0 + by.y, b.x1 + by.x, b.y1 + by.y}};
}

Shape unite(const Shape& a, const Shape& b) {
    return {[da = a.distance, db = b.distance](Vec2 p) { return std::min(da(p), db(p)); },
            boxUnion(a.bounds, b.bounds)};
}

Shape unite(const std::vector<Shape>& parts) {
    // The list must hold at least one shape, since the first one starts the union.
    Shape all = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) all = unite(all, parts[i]);
    return all;
}

Shape intersect(const Shape& a, const Shape& b) {
    return {[da = a.distance, db = b.distance](Vec2 p) { return std::max(da(p), db(p)); },
            boxIntersection(a.bounds, b.bounds)};
}

Shape subtract(const Shape& a, const Shape& cut) {
    // Negating the cut's distance swaps its inside and outside: -5 in a and -2 in the cut give 2,
    // outside. Cutting cannot extend a, so its box still holds.
    return {[da = a.distance, dc = cut.distance](Vec2 p) { return std::max(da(p), -dc(p)); }, a.bounds};
}

// What remains lies on the side away from offset: a circle moved to the right leaves a crescent on
// its left.
Shape crescent(const Shape& s, Vec2 offset) { return subtract(s, moved(s, offset)); }

}  // namespace assetgen
