// Drawing helpers over cairo: see paint.h.
#include "paint.h"

#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

// Builds cartoon shapes from two kinds of callback: a path function that appends sub-paths and a
// paint that sets the cairo source. The path helpers only add to the current path; inkedFill() and
// fill() run the callbacks in turn and do the drawing. The drawing functions work between save and
// restore, so colour, line width and caps do not leak to the caller. The current path is not part
// of that saved state, which is why they begin with cairo_new_path().
constexpr int kBlobSteps = 240;  // corners of a blob's outline

void setColour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

}  // namespace

Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }

// With y pointing down, {1, 0} turned by pi / 2 becomes {0, 1}: from right to down.
Point turned(Point a, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// Alpha is mixed as well, and t is not clamped.
Colour mix(Colour from, Colour to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Paint solid(Colour c) {
    return [c](cairo_t* cr) { setColour(cr, c); };
}

Paint linearShade(Point a, Point b, Colour light, Colour dark) {
    return [=](cairo_t* cr) {
        cairo_pattern_t* p = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
        cairo_pattern_add_color_stop_rgba(p, 0, light.r, light.g, light.b, light.a);
        cairo_pattern_add_color_stop_rgba(p, 1, dark.r, dark.g, dark.b, dark.a);
        cairo_set_source(cr, p);
        // The context keeps its own reference to the pattern, so ours can go at once. Beyond its
        // ends the gradient continues in the end colours.
        cairo_pattern_destroy(p);
    };
}

Paint roundShade(Point highlight, Point centre, double r, Colour light, Colour dark) {
    return [=](cairo_t* cr) {
        // The gradient runs from a circle of radius 0 at the highlight to the circle of radius r
        // around the centre, so an off-centre highlight shades the shape unevenly, like a lit
        // ball.
        cairo_pattern_t* p = cairo_pattern_create_radial(highlight.x, highlight.y, 0, centre.x, centre.y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, light.r, light.g, light.b, light.a);
        cairo_pattern_add_color_stop_rgba(p, 1, dark.r, dark.g, dark.b, dark.a);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    };
}

void circlePath(cairo_t* cr, Point c, double r) {
    // Without a new sub-path cairo would join the previous point to the start of the arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, Point c, double rx, double ry, double angle) {
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, angle);
    // A unit circle is scaled along the ellipse's own axes, then turned, then moved. Both radii
    // must be non-zero, or the matrix cannot be inverted and the context goes into an error state.
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);  // the path keeps its shape; the transform goes back
}

void roundBoxPath(cairo_t* cr, Point a, Point b, double radius) {
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    // Corners run clockwise from the top right; cairo adds the straight sides between the arcs.
    // The radius is not limited here, so it should be at most half the shorter side.
    cairo_arc(cr, b.x - radius, a.y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, b.x - radius, b.y - radius, radius, 0, pi / 2);
    cairo_arc(cr, a.x + radius, b.y - radius, radius, pi / 2, pi);
    cairo_arc(cr, a.x + radius, a.y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void polygonPath(cairo_t* cr, const std::vector<Point>& corners) {
    cairo_new_sub_path(cr);
    for (const Point& p : corners) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
}

void blobPath(cairo_t* cr, Point c, const std::function<double(double)>& radius, double squash) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < kBlobSteps; ++i) {
        const double a = 2 * std::numbers::pi * i / kBlobSteps;
        const double r = radius(a);
        // Squash scales only the vertical offset: at a = pi / 2 with r = 100 and squash 0.5 the
        // corner lies 50 below c.
        cairo_line_to(cr, c.x + r * std::cos(a), c.y + squash * r * std::sin(a));
    }
    cairo_close_path(cr);
}

void inkedFill(cairo_t* cr, const PathFn& path, const Paint& paint, const Ink& ink) {
    cairo_save(cr);
    // Overlapping sub-paths merge under this rule only if they run in the same direction, as the
    // circle, box and blob helpers do; opposite directions would cancel out in the overlap.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    path(cr);
    // The stroke is centred on the edge; the fill then covers its inner half
    // and every edge inside the union.
    setColour(cr, ink.colour);
    // With an ink width of 4 the stroke is 8 wide, and 4 of it stay visible outside the edge. A
    // translucent paint would let the inner half show through.
    cairo_set_line_width(cr, 2 * ink.width);
    cairo_stroke_preserve(cr);
    paint(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void inkedBar(cairo_t* cr, Point a, Point b, double radius, const Paint& paint, const Ink& ink) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    setColour(cr, ink.colour);
    // The same segment is stroked twice, wide in ink and then narrower in paint: radius 4 and ink
    // 2 give widths 12 and 8, leaving a rim of 2 all round.
    cairo_set_line_width(cr, 2 * (radius + ink.width));
    cairo_stroke_preserve(cr);
    paint(cr);
    cairo_set_line_width(cr, 2 * radius);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void fill(cairo_t* cr, const PathFn& path, const Paint& paint) {
    cairo_save(cr);
    cairo_new_path(cr);
    path(cr);
    paint(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void line(cairo_t* cr, Point a, Point b, double width, Colour colour) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    setColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void clipTo(cairo_t* cr, const PathFn& path) {
    // There is no save here, because its restore would undo the clip; the caller must save before
    // the call. The new clip is intersected with one already in force.
    cairo_new_path(cr);
    path(cr);
    cairo_clip(cr);
}

}  // namespace assetgen
