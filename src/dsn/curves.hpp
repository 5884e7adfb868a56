// Evaluation of the curves that design-file records describe: vector arithmetic on points, the
// ends and end directions of a record, points on spline segments and arcs, the Bezier control
// points of a spline segment, the plane form of an arc in z = 0, and distances from the origin.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "dsn/reader.hpp"

namespace dsn {

inline Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point operator*(double s, const Point& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The square root of the sum of squares where the squares neither overflow nor vanish (from
// about 1e-150 to 1e150), else hypot, which does neither: so a curve 1e300 from the origin keeps
// a finite radius, and every other length stays the sum as it always was.
inline double length(const Point& a) {
    const double d = dot(a, a);
    if (d >= 1e-300 && d <= 1e300) return std::sqrt(d);
    return std::hypot(a.x, a.y, a.z);
}
// The unit vector along a; a zero vector stays zero. Inline: the readings call it for every
// arc and spline they meet.
inline Point normalized(const Point& a) {
    const double l = length(a);
    if (!(l > 0) || !std::isfinite(l)) return {};
    return (1.0 / l) * a;
}
inline double distance(const Point& a, const Point& b) { return length(a - b); }

// True for the records that are pieces of the outline: lines, arcs and splines.
bool is_curve(const Record& r);

// The ends of a curve record and the unit directions of travel there (start to end).
struct CurveEnds {
    Point start, end;
    Point start_direction, end_direction;
};
// Empty for points and layer names.
std::optional<CurveEnds> curve_ends(const Record& r);
// The end points alone, the same as curve_ends gives; false for points and layer names.
bool curve_end_points(const Record& r, Point& start, Point& end);

// Number of segments of a spline (one fewer than its nodes).
inline std::size_t segment_count(const Spline& s) { return s.nodes.size() - 1; }

// The cubic Bezier of segment k (node k to node k + 1): p0 = P_k, p1 = P_k + h_k T_k / 3,
// p2 = P_(k+1) - h_k T_(k+1) / 3, p3 = P_(k+1).
struct Bezier {
    Point p0, p1, p2, p3;
};
Bezier segment_bezier(const Spline& s, std::size_t k);

// The point and the derivative (with respect to t) of segment k at t in [0, 1].
Point segment_point(const Spline& s, std::size_t k, double t);
// The same point, of a segment whose Bezier is at hand.
inline Point bezier_point(const Bezier& b, double t) {
    double u = 1 - t;
    return (u * u * u) * b.p0 + (3 * u * u * t) * b.p1 + (3 * u * t * t) * b.p2 +
           (t * t * t) * b.p3;
}
Point segment_derivative(const Spline& s, std::size_t k, double t);

// The point of an arc after sweeping t radians from its start (0 <= t <= angle), and the unit
// direction of travel there.
Point arc_point(const Arc& a, double t);
Point arc_direction(const Arc& a, double t);
// The frame of an arc's plane: u toward its start, v a quarter turn on about its normal; and a
// point of the arc from a frame worked out once for many points.
struct ArcFrame {
    Point u, v;
};
inline ArcFrame arc_frame(const Arc& a) {
    ArcFrame f;
    f.u = normalized(a.begin_vector);
    f.v = cross(normalized(a.normal), f.u);
    return f;
}
inline Point arc_point(const Arc& a, const ArcFrame& f, double t) {
    return a.center + a.radius * (std::cos(t) * f.u + std::sin(t) * f.v);
}

// An arc that lies in a plane z = constant, in plane terms: the start lies at polar angle `start`
// about the center, and the arc sweeps `sweep` radians (positive counter-clockwise seen from +z,
// negative clockwise). Empty when the normal is not along the z axis.
struct PlaneArc {
    Point center;
    double radius = 0, start = 0, sweep = 0;
};
std::optional<PlaneArc> plane_arc(const Arc& a);
// Whether plane_arc has a plane form for the arc: its normal lies along the z axis.
bool lies_in_plane(const Arc& a);

// A full circle: a sweep of 2 pi within the generator's own circle tolerance.
bool is_full_circle(const Arc& a);

// Points along a curve record from its start to its end, close enough that no chord strays more
// than about `chord_tolerance` from the curve (and at least a few points per piece).
std::vector<Point> sample_curve(const Record& r, double chord_tolerance);

// The smallest and largest distance of a curve's points from the origin.
struct RadiusRange {
    double smallest = 0, largest = 0;
};
RadiusRange radius_range(const Record& r);

// The distance from the origin along a curve from its start to its end, reduced to what a count
// of teeth needs: the smallest and largest distance, and the distances where the curve turns
// from moving outwards to moving inwards or back (in the order of travel, its ends left out).
// `turns` is cleared and refilled.
RadiusRange radius_profile(const Record& r, std::vector<double>& turns);

// How far a curve reaches from its start point: 0 for a point-like record (an arc of radius 0,
// a line of length 0). For a spline, the farthest of its Bezier control points, which bounds
// the curve.
double reach(const Record& r);

// The bounding box of a curve in the plane (its projection on z = 0), exact: lines by their
// ends, arcs by their ends and the points of their circle farthest along x and y within the
// sweep, spline segments by their ends and the turning points of x and y.
struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const Point& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    void add(const Box& b);
    bool empty() const { return !(x0 <= x1); }
    bool contains(const Box& b) const {
        return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1;
    }
};
Box curve_box(const Record& r);

// Everything a first reading takes from one curve record, found together so that each curve's
// frame, sines and Bezier points are worked out once.
struct CurveFacts {
    CurveEnds ends;
    RadiusRange radii;
    std::vector<double> turns;   // as radius_profile gives them
    double reach = 0;            // as reach() gives it
    Box box;                     // as curve_box() gives it, or empty when it lies inside `known`
    bool derived_finite = true;  // as derived_points_finite() says
    // For a spline: the largest component of a node's radius vector along its unit tangent (see
    // involute_base_radius).
    std::optional<double> base_radius;
};
// Fills `f` for a line, arc or spline; false for other records. With `known`, the box is only
// worked out where the curve may reach outside it.
bool curve_facts(const Record& r, CurveFacts& f, const Box* known = nullptr);

// Whether every number a writer derives from a curve is finite: the Bezier control points of a
// spline (a large tangent times a large h can overflow) and the points an arc reaches.
bool derived_points_finite(const Record& r);

// Whether every number a record holds is finite. The reader already refuses a file that holds
// anything else; checks of what a writer made use this as their own, independent test.
bool all_finite(const Record& record);

}  // namespace dsn
