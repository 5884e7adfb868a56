// The fillet of the generated root, fitted to the closed-form envelope of the cutter's tip round.
// Frame as for the tooth (rack_cutter.hpp).
#include "gear/tooth/generated_fillet.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gear {

using geometry::db_point;

namespace {

// One segment of the fillet, from envelope parameter a0 to a1: the cubic Hermite curve between
// the envelope's points there along its unit tangents, the two tangent lengths fitted so that
// the cubic's midpoint is the envelope's point halfway in a (as the flank's segments are fitted).
struct FilletSegment {
    EnvelopeSample s0, s1;
    db_point u0, u1;  // unit tangents
    double start = 0, end = 0;
};

db_point unit(const db_point& v) {
    const double l = std::hypot(v.x, v.y);
    return {v.x / l, v.y / l, 0.0};
}

FilletSegment fit_segment(const RackCutter& c, double a0, double a1) {
    FilletSegment f;
    f.s0 = envelope_at(c, a0);
    f.s1 = envelope_at(c, a1);
    f.u0 = unit(f.s0.derivative);
    f.u1 = unit(f.s1.derivative);
    const db_point pm = envelope_at(c, 0.5 * (a0 + a1)).point;
    // A Hermite cubic's midpoint is (P0 + P1) / 2 + (d0 - d1) / 8: solve
    // D = start u0 / 8 - end u1 / 8 by Cramer's rule.
    const double dx = pm.x - 0.5 * (f.s0.point.x + f.s1.point.x);
    const double dy = pm.y - 0.5 * (f.s0.point.y + f.s1.point.y);
    const double det = (f.u0.x * -f.u1.y - f.u0.y * -f.u1.x) / 64.0;
    const double h = a1 - a0;
    // Parallel end tangents (a straight piece) or a fit that would turn a tangent round: the
    // envelope's own derivatives, which a cubic follows to the fourth order of the step.
    f.start = std::hypot(f.s0.derivative.x, f.s0.derivative.y) * h;
    f.end = std::hypot(f.s1.derivative.x, f.s1.derivative.y) * h;
    if (std::fabs(det) > 1e-12) {
        const double start = (dx * -f.u1.y - dy * -f.u1.x) / 8.0 / det;
        const double end = (f.u0.x * dy - f.u0.y * dx) / 8.0 / det;
        if (start > 0.0 && end > 0.0) {
            f.start = start;
            f.end = end;
        }
    }
    return f;
}

db_point segment_point(const FilletSegment& f, double u) {
    const double h00 = (2 * u - 3) * u * u + 1, h10 = ((u - 2) * u + 1) * u;
    const double h01 = (3 - 2 * u) * u * u, h11 = (u - 1) * u * u;
    return {h00 * f.s0.point.x + h10 * f.start * f.u0.x + h01 * f.s1.point.x + h11 * f.end * f.u1.x,
            h00 * f.s0.point.y + h10 * f.start * f.u0.y + h01 * f.s1.point.y + h11 * f.end * f.u1.y,
            0.0};
}

// The distance of q from the envelope near parameter a: a few Gauss-Newton steps to the foot of
// the perpendicular, which the cubic's points lie close to.
double distance_to_envelope(const RackCutter& c, const db_point& q, double a) {
    for (int step = 0; step < 4; ++step) {
        const EnvelopeSample e = envelope_at(c, a);
        const double dx = e.point.x - q.x, dy = e.point.y - q.y;
        const double speed = e.derivative.x * e.derivative.x + e.derivative.y * e.derivative.y;
        a -= (dx * e.derivative.x + dy * e.derivative.y) / speed;
    }
    const db_point e = envelope_at(c, a).point;
    return std::hypot(e.x - q.x, e.y - q.y);
}

// How far the fitted segment strays from the envelope, at points between its ends and middle,
// where it meets the envelope, and near its ends.
double segment_error(const RackCutter& c, double a0, double a1, const FilletSegment& f) {
    double worst = 0.0;
    for (const double u : {0.1, 0.25, 0.4, 0.6, 0.75, 0.9}) {
        worst = std::max(worst, distance_to_envelope(c, segment_point(f, u), a0 + u * (a1 - a0)));
    }
    return worst;
}

// A spline holds at most 65535 nodes; a segment is halved at most this often.
constexpr int max_fillet_nodes = 65535;
constexpr int max_halvings = 40;

}  // namespace

RackCutter run_cutter(const ToothProportionRecord& p, double base_angle) {
    return make_rack_cutter(p, base_angle, GearParameters.base_fillet_radius);
}

void fit_generated_fillet(geometry::CSpline& fillet, const RackCutter& c, const RootJoin& join,
                          const db_point& flank_start, double tolerance) {
    // Depth-first halving from four equal steps: a stack of the ends still to be settled, the
    // settled segments in order of a.
    constexpr int first_steps = 4;
    std::vector<FilletSegment> segments;
    double settled = 0.0;
    std::vector<std::pair<double, int>> pending;
    for (int k = first_steps; k >= 1; --k) pending.push_back({join.a * k / first_steps, 0});
    while (!pending.empty()) {
        const auto [a1, depth] = pending.back();
        const double a0 = settled;
        const FilletSegment f = fit_segment(c, a0, a1);
        const bool room = depth < max_halvings && segments.size() + pending.size() + 2 <
                                                      static_cast<std::size_t>(max_fillet_nodes);
        if (room && segment_error(c, a0, a1, f) > tolerance) {
            pending.back().second = depth + 1;
            pending.push_back({a0 + 0.5 * (a1 - a0), depth + 1});
            continue;
        }
        segments.push_back(f);
        settled = a1;
        pending.pop_back();
    }
    // Node k's tangent is the unit tangent there times the length that segment k - 1 ends with
    // over that segment's h; its own h then gives segment k its start length.
    const int n = static_cast<int>(segments.size()) + 1;
    fillet.SetNumberOfPoints(n);
    double length = segments[0].start;  // node 0's tangent length, with h 1
    for (int k = 0; k + 1 < n; ++k) {
        const FilletSegment& f = segments[k];
        const double h = f.start / length;
        fillet[k] = {f.s0.point, {f.u0.x * length, f.u0.y * length, 0.0}, h};
        length = f.end / h;
    }
    const FilletSegment& last = segments.back();
    fillet[n - 1] = {flank_start, {last.u1.x * length, last.u1.y * length, 0.0}, 1.0};
    fillet.SetEndParameter(n - 1);
}

void make_generated_fillet(geometry::CSpline& fillet, const geometry::CSpline& flank,
                           double base_angle, const ToothProportionRecord& p) {
    const RackCutter c = run_cutter(p, base_angle);
    const RootJoin join = find_root_join(c);
    const double module = 1.0 / GearParameters.diametral_pitch;
    fit_generated_fillet(fillet, c, join, flank[0].point, fillet_fit_tolerance * module);
}

}  // namespace gear
