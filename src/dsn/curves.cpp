// Evaluation of lines, arcs and cubic Hermite spline segments. Frames: every point is in drawing
// units in the file's own frame; the origin is the gear centre. Angles are radians.
#include "dsn/curves.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsn {

namespace {

using std::numbers::pi;

// Matches the generator's own circle test: a sweep within 1e-8 of 2 pi is a full circle.
constexpr double circle_tolerance = 1e-8;

// The normal of an arc in the plane z = 0 is (0, 0, +-1) up to rounding; a part in a billion in
// x or y is far beyond rounding and far below any tilt that would show.
constexpr double plane_normal_tolerance = 1e-9;

// Limits that keep the sampling of absurd records (tiny tolerance, huge curve) finite.
constexpr int max_samples_per_piece = 20000;
constexpr int min_samples_per_piece = 4;

ArcFrame frame_of(const Arc& a) { return arc_frame(a); }

int clamp_samples(double n) {
    if (!(n >= min_samples_per_piece)) return min_samples_per_piece;
    if (n > max_samples_per_piece) return max_samples_per_piece;
    return static_cast<int>(std::ceil(n));
}

// The direction of a spline's start or end: the end derivative, or when that vanishes the first
// control-polygon leg that does not.
Point spline_end_direction(const Spline& s, bool at_end) {
    std::size_t k = at_end ? segment_count(s) - 1 : 0;
    Bezier b = segment_bezier(s, k);
    if (at_end) {
        for (const Point& from : {b.p2, b.p1, b.p0}) {
            Point d = b.p3 - from;
            if (length(d) > 0) return normalized(d);
        }
    } else {
        for (const Point& to : {b.p1, b.p2, b.p3}) {
            Point d = to - b.p0;
            if (length(d) > 0) return normalized(d);
        }
    }
    return {};
}

double squared_radius(const Point& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

}  // namespace

bool is_curve(const Record& r) {
    return std::holds_alternative<Line>(r.body) || std::holds_alternative<Arc>(r.body) ||
           std::holds_alternative<Spline>(r.body);
}

Bezier segment_bezier(const Spline& s, std::size_t k) {
    const Node& a = s.nodes[k];
    const Node& b = s.nodes[k + 1];
    return {a.point, a.point + (a.h / 3.0) * a.tangent, b.point - (a.h / 3.0) * b.tangent, b.point};
}

Point segment_point(const Spline& s, std::size_t k, double t) {
    return bezier_point(segment_bezier(s, k), t);
}

Point segment_derivative(const Spline& s, std::size_t k, double t) {
    Bezier b = segment_bezier(s, k);
    double u = 1 - t;
    return (3 * u * u) * (b.p1 - b.p0) + (6 * u * t) * (b.p2 - b.p1) + (3 * t * t) * (b.p3 - b.p2);
}

Point arc_point(const Arc& a, double t) {
    ArcFrame f = frame_of(a);
    return a.center + a.radius * (std::cos(t) * f.u + std::sin(t) * f.v);
}

Point arc_direction(const Arc& a, double t) {
    ArcFrame f = frame_of(a);
    double sense = a.angle < 0 ? -1.0 : 1.0;
    return sense * (-std::sin(t) * f.u + std::cos(t) * f.v);
}

namespace {
bool normal_along_z(const Point& n) {
    return !(std::fabs(n.x) > plane_normal_tolerance || std::fabs(n.y) > plane_normal_tolerance ||
             n.z == 0);
}
}  // namespace

bool lies_in_plane(const Arc& a) { return normal_along_z(normalized(a.normal)); }

std::optional<PlaneArc> plane_arc(const Arc& a) {
    Point n = normalized(a.normal);
    if (!normal_along_z(n)) return std::nullopt;
    Point u = normalized(a.begin_vector);
    PlaneArc p;
    p.center = a.center;
    p.radius = a.radius;
    p.start = std::atan2(u.y, u.x);
    p.sweep = n.z > 0 ? a.angle : -a.angle;
    return p;
}

bool is_full_circle(const Arc& a) {
    return std::fabs(std::fabs(a.angle) - 2 * pi) <= circle_tolerance;
}

std::vector<Point> sample_curve(const Record& r, double chord_tolerance) {
    std::vector<Point> points;
    if (const Line* l = std::get_if<Line>(&r.body)) {
        points = {l->start, l->end};
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        // The sagitta of a chord spanning theta is r (1 - cos(theta / 2)).
        double step =
            a->radius > chord_tolerance ? 2 * std::acos(1 - chord_tolerance / a->radius) : pi;
        int n = clamp_samples(std::fabs(a->angle) / step);
        for (int i = 0; i <= n; ++i) points.push_back(arc_point(*a, a->angle * i / n));
    } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
        points.push_back(s->nodes.front().point);
        for (std::size_t k = 0; k < segment_count(*s); ++k) {
            // A polyline of n pieces strays at most max|B''| / (8 n^2) from a cubic, and
            // |B''| <= 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|).
            Bezier b = segment_bezier(*s, k);
            double m = std::max(length(b.p0 - 2.0 * b.p1 + b.p2), length(b.p1 - 2.0 * b.p2 + b.p3));
            int n = clamp_samples(std::sqrt(6 * m / (8 * chord_tolerance)));
            for (int i = 1; i <= n; ++i) points.push_back(segment_point(*s, k, double(i) / n));
        }
    }
    return points;
}

RadiusRange radius_range(const Record& r) {
    std::vector<double> turns;
    return radius_profile(r, turns);
}

namespace {

// Drops the values at which a run does not turn, keeping its ends: what is left alternates
// between rising and falling.
void keep_turns(std::vector<double>& v) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0 && i + 1 < v.size()) {
            double before = v[kept - 1], after = v[i + 1];
            bool turns = (v[i] > before && v[i] >= after) || (v[i] < before && v[i] <= after);
            if (!turns) continue;
        }
        v[kept++] = v[i];
    }
    v.resize(kept);
}

// Whether |B(t)| runs one way only over a Bezier segment: the derivative of |B|^2 / 2 is B . B',
// a polynomial of degree 5 whose Bernstein coefficients (up to positive factors) are the sums
// of C(3, i) C(2, j) p_i . q_j over i + j = k, with q_j = 3 (p_(j+1) - p_j). When they all
// have one sign, so has the derivative.
bool radius_is_monotone(const Bezier& b) {
    const Point p[4] = {b.p0, b.p1, b.p2, b.p3};
    const Point q[3] = {3.0 * (b.p1 - b.p0), 3.0 * (b.p2 - b.p1), 3.0 * (b.p3 - b.p2)};
    constexpr double c3[4] = {1, 3, 3, 1}, c2[3] = {1, 2, 1};
    bool any_positive = false, any_negative = false;
    for (int k = 0; k <= 5; ++k) {
        double c = 0;
        for (int i = std::max(0, k - 2); i <= std::min(3, k); ++i) {
            c += c3[i] * c2[k - i] * dot(p[i], q[k - i]);
        }
        any_positive = any_positive || c > 0;
        any_negative = any_negative || c < 0;
    }
    return !(any_positive && any_negative);
}

// The local extremes of the squared radius inside segment k, in order, each refined by a
// golden-section search between its sampled neighbours.
void segment_radius_extremes(const Spline& s, std::size_t k, std::vector<double>& out) {
    constexpr int n = 32;
    double q[n + 1];
    for (int i = 0; i <= n; ++i) q[i] = squared_radius(segment_point(s, k, double(i) / n));
    for (int i = 1; i < n; ++i) {
        bool is_max = q[i] >= q[i - 1] && q[i] >= q[i + 1];
        bool is_min = q[i] <= q[i - 1] && q[i] <= q[i + 1];
        if (!is_max && !is_min) continue;
        double lo = double(i - 1) / n, hi = double(i + 1) / n;
        const double g = 0.5 * (std::sqrt(5.0) - 1);
        auto value = [&](double t) {
            double v = squared_radius(segment_point(s, k, t));
            return is_max ? -v : v;
        };
        for (int it = 0; it < 80 && hi - lo > 1e-15; ++it) {
            double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            if (value(a) < value(b)) {
                hi = b;
            } else {
                lo = a;
            }
        }
        out.push_back(length(segment_point(s, k, 0.5 * (lo + hi))));
    }
}

}  // namespace

void Box::add(const Box& b) {
    if (b.empty()) return;
    add(Point{b.x0, b.y0, 0});
    add(Point{b.x1, b.y1, 0});
}

namespace {
bool finite_point(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
}  // namespace

namespace {

// Adds to `box` the points of a segment where x or y turns: each coordinate's derivative is the
// quadratic a t^2 + b t + c.
void add_turning_points(const Bezier& b, Box& box) {
    for (int axis = 0; axis < 2; ++axis) {
        auto pick = [axis](const Point& p) { return axis == 0 ? p.x : p.y; };
        double p0 = pick(b.p0), p1 = pick(b.p1), p2 = pick(b.p2), p3 = pick(b.p3);
        double qa = 3 * (-p0 + 3 * p1 - 3 * p2 + p3), qb = 6 * (p0 - 2 * p1 + p2),
               qc = 3 * (p1 - p0);
        double roots[2];
        int n = 0;
        if (qa == 0) {
            if (qb != 0) roots[n++] = -qc / qb;
        } else {
            double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                double root = std::sqrt(disc);
                roots[n++] = (-qb + root) / (2 * qa);
                roots[n++] = (-qb - root) / (2 * qa);
            }
        }
        for (int i = 0; i < n; ++i) {
            if (roots[i] > 0 && roots[i] < 1) box.add(bezier_point(b, roots[i]));
        }
    }
}

// The parameters in (low, high) of t0 and t0 + pi, give or take whole turns, in the order of
// travel from 0: where a sinusoid over an arc's sweep has its extremes.
int extremes_in_sweep(double t0, double angle, double found[4]) {
    double low = std::min(0.0, angle), high = std::max(0.0, angle);
    int n = 0;
    for (double t : {t0, t0 + pi}) {
        for (int turn = -2; turn <= 2; ++turn) {
            double tt = t + 2 * pi * turn;
            if (tt > low && tt < high && n < 4) found[n++] = tt;
        }
    }
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && std::fabs(found[j]) < std::fabs(found[j - 1]); --j) {
            std::swap(found[j], found[j - 1]);
        }
    }
    return n;
}

// The ends of an arc, from its frame and the cosine and sine of its sweep: the same sums as
// arc_point at 0 and at the sweep.
void arc_end_points(const Arc& a, const ArcFrame& frame, double ca, double sa, Point& start,
                    Point& end) {
    start = a.center + a.radius * (1.0 * frame.u + 0.0 * frame.v);
    end = a.center + a.radius * (ca * frame.u + sa * frame.v);
}

void line_facts(const Line& l, CurveFacts& f) {
    f.ends.start = l.start;
    f.ends.end = l.end;
    f.ends.start_direction = f.ends.end_direction = normalized(l.end - l.start);
    f.turns.push_back(length(l.start));
    Point d = l.end - l.start;
    double dd = dot(d, d);
    if (dd > 0) {
        double t = -dot(l.start, d) / dd;
        if (t > 0 && t < 1) f.turns.push_back(length(l.start + t * d));
    }
    f.turns.push_back(length(l.end));
    f.reach = distance(l.start, l.end);
    f.box.add(l.start);
    f.box.add(l.end);
}

void arc_facts(const Arc& a, CurveFacts& f, const Box* known) {
    const ArcFrame frame = frame_of(a);
    const Point& u = frame.u;
    const Point& v = frame.v;
    const double ca = std::cos(a.angle), sa = std::sin(a.angle);
    const double sense = a.angle < 0 ? -1.0 : 1.0;
    arc_end_points(a, frame, ca, sa, f.ends.start, f.ends.end);
    f.ends.start_direction = sense * (-0.0 * u + 1.0 * v);
    f.ends.end_direction = sense * (-sa * u + ca * v);
    // The chord of the sweep, or the diameter once the sweep passes half a turn.
    f.reach = std::fabs(a.angle) >= pi ? 2 * a.radius : distance(f.ends.start, f.ends.end);

    // |p(t)|^2 = |c|^2 + r^2 + 2 r (cos t c.u + sin t c.v): extreme where t = atan2(c.v, c.u)
    // (farthest) and half a turn on (nearest), when those lie inside the sweep.
    f.turns.push_back(length(f.ends.start));
    double cu = dot(a.center, u), cv = dot(a.center, v);
    double found[4];
    if (cu != 0 || cv != 0) {
        int n = extremes_in_sweep(std::atan2(cv, cu), a.angle, found);
        for (int i = 0; i < n; ++i) f.turns.push_back(length(arc_point(a, frame, found[i])));
    }
    f.turns.push_back(length(f.ends.end));

    // The square round the circle bounds every point the arc reaches.
    const Point corner{a.radius, a.radius, a.radius};
    f.derived_finite = finite_point(a.center + corner) && finite_point(a.center - corner);
    Box square;
    square.add(a.center - corner);
    square.add(a.center + corner);
    if (known && known->contains(square)) return;
    // x(t) = c.x + r (cos t u.x + sin t v.x) is extreme at t = atan2(v.x, u.x) and half a turn
    // on; likewise y.
    f.box.add(f.ends.start);
    f.box.add(f.ends.end);
    for (double t0 : {std::atan2(v.x, u.x), std::atan2(v.y, u.y)}) {
        int n = extremes_in_sweep(t0, a.angle, found);
        for (int i = 0; i < n; ++i) f.box.add(arc_point(a, frame, found[i]));
    }
}

void spline_facts(const Spline& s, CurveFacts& f, const Box* known) {
    const std::size_t n = segment_count(s);
    const Point& start = s.nodes.front().point;
    f.ends.start = start;
    f.ends.end = s.nodes.back().point;
    f.ends.start_direction = spline_end_direction(s, false);
    f.ends.end_direction = spline_end_direction(s, true);
    f.turns.push_back(length(start));
    f.box.add(start);
    double far = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Bezier b = segment_bezier(s, k);
        if (!radius_is_monotone(b)) segment_radius_extremes(s, k, f.turns);
        f.turns.push_back(length(b.p3));
        far = std::max({far, distance(b.p1, start), distance(b.p2, start), distance(b.p3, start)});
        f.derived_finite = f.derived_finite && finite_point(b.p1) && finite_point(b.p2);
        f.box.add(b.p3);
        // The curve lies within the box of its control points.
        Box hull;
        for (const Point& p : {b.p0, b.p1, b.p2, b.p3}) hull.add(p);
        if (!(known && known->contains(hull))) add_turning_points(b, f.box);
    }
    f.reach = far;
    for (const Node& node : s.nodes) {
        Point t = normalized(node.tangent);
        if (length(t) == 0) continue;
        double along = std::fabs(dot(node.point, t));
        if (!f.base_radius || along > *f.base_radius) f.base_radius = along;
    }
}

}  // namespace

bool curve_facts(const Record& r, CurveFacts& f, const Box* known) {
    f.turns.clear();
    f.box = Box{};
    f.derived_finite = true;
    f.base_radius.reset();
    if (const Line* l = std::get_if<Line>(&r.body)) {
        line_facts(*l, f);
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        arc_facts(*a, f, known);
    } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
        spline_facts(*s, f, known);
    } else {
        return false;
    }
    f.derived_finite = f.derived_finite && all_finite(r);
    f.radii = RadiusRange{INFINITY, 0};
    for (double v : f.turns) {
        f.radii.smallest = std::min(f.radii.smallest, v);
        f.radii.largest = std::max(f.radii.largest, v);
    }
    keep_turns(f.turns);
    // The ends are the caller's own: it has the end points.
    f.turns.erase(f.turns.begin());
    if (!f.turns.empty()) f.turns.pop_back();
    return true;
}

std::optional<CurveEnds> curve_ends(const Record& r) {
    CurveFacts f;
    if (!curve_facts(r, f)) return std::nullopt;
    return f.ends;
}

bool curve_end_points(const Record& r, Point& start, Point& end) {
    if (const Line* l = std::get_if<Line>(&r.body)) {
        start = l->start;
        end = l->end;
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        arc_end_points(*a, frame_of(*a), std::cos(a->angle), std::sin(a->angle), start, end);
    } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
        start = s->nodes.front().point;
        end = s->nodes.back().point;
    } else {
        return false;
    }
    return true;
}

RadiusRange radius_profile(const Record& r, std::vector<double>& turns) {
    CurveFacts f;
    if (!curve_facts(r, f)) {
        turns.clear();
        return {};
    }
    turns = std::move(f.turns);
    return f.radii;
}

double reach(const Record& r) {
    CurveFacts f;
    return curve_facts(r, f) ? f.reach : 0;
}

Box curve_box(const Record& r) {
    CurveFacts f;
    return curve_facts(r, f) ? f.box : Box{};
}

bool derived_points_finite(const Record& r) {
    CurveFacts f;
    return curve_facts(r, f) ? f.derived_finite : all_finite(r);
}

bool all_finite(const Record& record) {
    if (const auto* p = std::get_if<Point>(&record.body)) return finite_point(*p);
    if (const auto* l = std::get_if<Line>(&record.body)) {
        return finite_point(l->start) && finite_point(l->end);
    }
    if (const auto* a = std::get_if<Arc>(&record.body)) {
        return finite_point(a->center) && finite_point(a->normal) &&
               finite_point(a->begin_vector) && std::isfinite(a->angle) && std::isfinite(a->radius);
    }
    if (const auto* s = std::get_if<Spline>(&record.body)) {
        for (const Node& n : s->nodes) {
            if (!finite_point(n.point) || !finite_point(n.tangent) || !std::isfinite(n.h)) {
                return false;
            }
        }
        return std::isfinite(s->start_parameter) && std::isfinite(s->end_parameter);
    }
    return true;
}

}  // namespace dsn
