// Shapes for the asset generator: each is a signed distance (negative
// inside, positive outside, in pixels) with a bounding box, so shapes can be
// grown into outlines, moved, combined and cut with one another.
#pragma once

#include <functional>
#include <vector>

namespace assetgen {

struct Vec2 {
    float x = 0;
    float y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
Vec2 lerp(Vec2 a, Vec2 b, float t);

// An axis-aligned box; empty when x0 >= x1 or y0 >= y1.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Shape {
    std::function<float(Vec2)> distance;
    Box bounds;
};

Shape circle(Vec2 centre, float radius);
// An ellipse with radii rx, ry turned by angle radians (clockwise on screen).
Shape ellipse(Vec2 centre, float rx, float ry, float angle = 0);
Shape roundRect(Box box, float cornerRadius);
// All points within radius of the segment a-b: a thick line with round ends.
Shape capsule(Vec2 a, Vec2 b, float radius);
// A ring stroke of the given half-thickness along the circle (centre,
// radius) from angle a0 to a1 (radians, clockwise on screen, a0 < a1), with
// round ends.
Shape arc(Vec2 centre, float radius, float a0, float a1, float halfThickness);
// A simple polygon, filled by the even-odd rule.
Shape polygon(std::vector<Vec2> points);
// A closed blob whose edge lies at radius(angle) from the centre; the
// radius function is sampled into a polygon of the given number of points.
Shape blob(Vec2 centre, const std::function<float(float)>& radius, int points = 96);
// Everything on the side of the line through p that the normal n points away from.
Shape halfPlane(Vec2 p, Vec2 n);

Shape grow(const Shape& s, float by);
Shape moved(const Shape& s, Vec2 by);
Shape unite(const Shape& a, const Shape& b);
Shape unite(const std::vector<Shape>& parts);
Shape intersect(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& cut);

// The cel-shaded crescent of s: the part of s that s moved by offset does not cover.
Shape crescent(const Shape& s, Vec2 offset);

}  // namespace assetgen
