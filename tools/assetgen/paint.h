// Small drawing helpers over cairo shared by Bob and the tomato: colours,
// points, paths (circles, ellipses, rounded boxes, polygons, lobed blobs)
// and the cartoon look, a fill with a dark outline around it.
#pragma once

#include <cairo.h>

#include <functional>
#include <vector>

namespace assetgen {

struct Point {
    double x = 0, y = 0;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
Point lerp(Point a, Point b, double t);
// a turned by angle radians (clockwise on screen, y pointing down).
Point turned(Point a, double angle);

// A colour with components 0..1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};
// From 0..255 bytes.
constexpr Colour rgb(int r, int g, int b, int a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}
// The colour mixed towards another by t (0 = this one).
Colour mix(Colour from, Colour to, double t);

// What a shape is filled with: a plain colour or a gradient.
using Paint = std::function<void(cairo_t*)>;
Paint solid(Colour c);
// Light at a, dark at b, along the line between them.
Paint linearShade(Point a, Point b, Colour light, Colour dark);
// Light around the highlight point, dark at radius r from the centre.
Paint roundShade(Point highlight, Point centre, double r, Colour light, Colour dark);

// Paths (each starts a new sub-path; the caller fills or strokes).
using PathFn = std::function<void(cairo_t*)>;
void circlePath(cairo_t* cr, Point c, double r);
void ellipsePath(cairo_t* cr, Point c, double rx, double ry, double angle = 0);
void roundBoxPath(cairo_t* cr, Point topLeft, Point bottomRight, double radius);
void polygonPath(cairo_t* cr, const std::vector<Point>& corners);
// A closed curve around c whose distance from c at angle a is radius(a),
// squeezed vertically by squash (1 = not at all).
void blobPath(cairo_t* cr, Point c, const std::function<double(double)>& radius, double squash = 1);

// The outline style: colour and width of the dark line around each part.
struct Ink {
    Colour colour;
    double width = 0;
};

// Fills the path with paint and outlines it with ink outside its edge. Paths
// made of several overlapping sub-paths get one outline around their union.
void inkedFill(cairo_t* cr, const PathFn& path, const Paint& paint, const Ink& ink);
// A limb: a round-ended bar of the given radius from a to b, outlined.
void inkedBar(cairo_t* cr, Point a, Point b, double radius, const Paint& paint, const Ink& ink);
// A plain fill without outline.
void fill(cairo_t* cr, const PathFn& path, const Paint& paint);
// A round-ended line of the given width.
void line(cairo_t* cr, Point a, Point b, double width, Colour colour);
// Clips everything until the matching restore to the path.
void clipTo(cairo_t* cr, const PathFn& path);

}  // namespace assetgen
