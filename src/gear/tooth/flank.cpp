// The involute flank spline: node sampling, the fit of each segment's tangent lengths and the
// radial foot down to the base fillet.
#include "gear/tooth/flank.hpp"

#include <algorithm>
#include <cmath>

#include "gear/tooth/generated_fillet.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/root_geometry.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "host/vector_functions.hpp"

namespace gear {

using geometry::db_point;

int flank_step_count(double roll) {
    return static_cast<int>(std::ceil(roll * math.deg_per_rad * (1.0 / 9.0)));
}

namespace {

// The first node of a flank that starts on the involute above the base circle, where the base
// fillet touches it: the involute's unit tangent scaled to the fitted start length of the first
// segment, which the later nodes then carry on.
void make_first_flank_node(geometry::ssegment& node, double phi) {
    db_point p, t;
    involute_point(p, phi, -1);
    involute_tangent(t, phi, -1);
    fit_segment_lengths(segment_fit, phi, -1);
    carried_length = segment_fit.start;
    host::vec_normalize(t.data());
    host::vec_scale(t.data(), carried_length);
    carried_length = segment_fit.end;
    node = {p, t, 1.0};
}

// The point of the flank's segment k (the cubic Hermite curve from node k to node k + 1, its end
// derivatives h_k times the nodes' tangents) at parameter u in [0, 1].
db_point segment_point(const geometry::CSpline& flank, int k, double u) {
    const geometry::ssegment& a = flank[k];
    const geometry::ssegment& b = flank[k + 1];
    const double h00 = (2 * u - 3) * u * u + 1, h10 = ((u - 2) * u + 1) * u;
    const double h01 = (3 - 2 * u) * u * u, h11 = (u - 1) * u * u;
    auto mix = [&](double pa, double ta, double pb, double tb) {
        return h00 * pa + h10 * a.h * ta + h01 * pb + h11 * a.h * tb;
    };
    return {mix(a.point.x, a.tangent.x, b.point.x, b.tangent.x),
            mix(a.point.y, a.tangent.y, b.point.y, b.tangent.y), 0.0};
}

// How far the flank's segments stray from the involute: the largest distance of a segment's
// point from the involute's point at the same radius, over the parameters where a cubic fitted
// at its two ends and its middle strays most.
double flank_deviation(const geometry::CSpline& flank, int segments) {
    const double rb = ToothProportions.base_radius;
    double worst = 0.0;
    for (int k = 0; k < segments; ++k) {
        for (const double u : {0.15, 0.2, 0.25, 0.3, 0.7, 0.75, 0.8, 0.85}) {
            const db_point c = segment_point(flank, k, u);
            const double r = std::hypot(c.x, c.y);
            db_point p;
            involute_point(p, involute_origin - std::sqrt(std::fabs(r * r / (rb * rb) - 1.0)), -1);
            worst = std::max(worst, std::hypot(c.x - p.x, c.y - p.y));
        }
    }
    return worst;
}

// The flank of a root circle above the base circle: the involute alone, from the base fillet's
// contact at roll angle `start` up to `roll_end`, in n equal steps.
void sample_involute_flank(geometry::CSpline& flank, double start, int n) {
    roll_step = (roll_end - start) / n;
    flank.SetNumberOfPoints(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double phi = involute_origin - (start + i * roll_step);
        geometry::ssegment node;
        if (i == 0) {
            make_first_flank_node(node, phi);
        } else {
            make_flank_node(node, phi, -1);
        }
        flank[i] = node;
    }
    flank.SetEndParameter(n);
}

// One step for every started 9 degrees of roll, as on every flank; on a large gear a step of
// nearly 9 degrees spans a long piece of the involute, and the steps are halved until no segment
// strays more than two ten-millionths of the addendum (a module on standard teeth) from it.
void build_involute_flank(geometry::CSpline& flank, double start) {
    const double tolerance =
        2.0e-7 * (ToothProportions.outside_radius - ToothProportions.pitch_radius);
    int n = flank_step_count(roll_end - start);
    sample_involute_flank(flank, start, n);
    // Each halving makes the fit about thirty times closer; eight are far more than a flank of a
    // few steps needs. A spline holds at most 65535 nodes.
    for (int halving = 0;
         halving < 8 && 2 * n + 1 <= 65535 && flank_deviation(flank, n) > tolerance; ++halving) {
        n *= 2;
        sample_involute_flank(flank, start, n);
    }
}

}  // namespace

int build_flank(geometry::CSpline& flank, double angle, ToothProportionRecord& proportions) {
    involute_origin = angle;
    const double r_end = find_tip_contact_radius();
    const double rb = proportions.base_radius;
    roll_end = std::sqrt((r_end * r_end) / (rb * rb) - 1.0);
    // A generated root: the involute alone, from where the cutter's fillet hands on to it.
    if (generated_root_requested()) {
        build_involute_flank(flank, find_root_join(run_cutter(proportions, angle)).roll);
        return 0;
    }
    if (root_above_base(proportions)) {
        build_involute_flank(
            flank, find_base_contact_roll(GearParameters.base_fillet_radius, proportions));
        return 0;
    }
    const int n = flank_step_count(roll_end);
    roll_step = roll_end / n;
    flank.SetNumberOfPoints(n + 2);
    // The first involute node sits just above the base circle, where the involute's derivative
    // does not vanish yet.
    const double first_roll = static_cast<double>(math.single_tolerance);
    for (int i = 0; i <= n; ++i) {
        const double phi = i == 0 ? involute_origin - first_roll : involute_origin - i * roll_step;
        geometry::ssegment node;
        make_flank_node(node, phi, -1);
        flank[i + 1] = node;
    }
    flank.SetEndParameter(n + 1);
    extend_flank_to_fillet(flank, angle, proportions);
    return 0;
}

int make_flank_node(geometry::ssegment& node, double phi, int side) {
    db_point p, t;
    involute_point(p, phi, side);
    involute_tangent(t, phi, side);
    fit_segment_lengths(segment_fit, phi, side);
    const double roll = std::fabs(phi - involute_origin);
    // Tells the first involute node (roll angle single_tolerance) from the rest.
    const double first = static_cast<double>(math.single_tolerance) + math.tolerance;
    if (roll < first) carried_length = segment_fit.start;
    const double h = segment_fit.start / carried_length;
    if (roll > first) {
        const double length = host::vec_length(t.data());
        host::vec_scale(t.data(), carried_length / length);
    }
    carried_length = segment_fit.end / h;
    node = {p, t, h};
    return 0;
}

int fit_segment_lengths(segment_fit_record& fit, double phi, int side) {
    const double phi1 = side * roll_step + phi;
    const double phim = roll_step * side * 0.5 + phi;
    db_point p0, p1, pm;
    involute_point(p0, phi, side);
    involute_point(p1, phi1, side);
    involute_point(pm, phim, side);
    const double chord = host::point_distance(p0.data(), p1.data());
    // D: how far the curve's midpoint lies from the chord's midpoint.
    db_point d;
    host::vec_add(d.data(), p0.data(), p1.data());
    host::vec_scale(d.data(), -0.5);
    host::vec_add(d.data(), d.data(), pm.data());
    if (host::vec_length(d.data()) < math.tolerance) {
        fit.start = fit.end = chord;
        return 0;
    }
    // A Hermite cubic's midpoint is (P0 + P1) / 2 + (d0 - d1) / 8: solve
    // D = start * u0 + end * u1 with u0 = T0 / 8 and u1 = -T1 / 8 by Cramer's rule.
    db_point u0, u1;
    involute_tangent(u0, phi, side);
    host::vec_normalize(u0.data());
    host::vec_scale(u0.data(), 0.125);
    involute_tangent(u1, phi1, side);
    host::vec_normalize(u1.data());
    host::vec_scale(u1.data(), -0.125);
    const double det = u1.y * u0.x - u1.x * u0.y;
    if (std::fabs(det) < math.tolerance) {
        // Parallel end tangents: fall back to the chord.
        fit.start = fit.end = chord;
    } else {
        fit.start = (d.x * u1.y - d.y * u1.x) / det;
        fit.end = (d.y * u0.x - d.x * u0.y) / det;
    }
    return 0;
}

void extend_flank_to_fillet(geometry::CSpline& flank, double angle,
                            ToothProportionRecord& proportions) {
    const double rr = root_radius(proportions);
    const double bf = GearParameters.base_fillet_radius;
    // Where a circle of radius bf that touches the root circle from outside touches the radial
    // line at the base angle.
    const double l = std::sqrt((rr + bf) * (rr + bf) - bf * bf);
    const db_point q = {l * std::cos(angle), l * std::sin(angle), 0.0};
    db_point y;
    host::vec_between(y.data(), q.data(), flank[1].point.data());
    flank[0] = {q, y, 1.0};
    // Node 1 keeps its tangent's length but now points along the radial foot. Segment 0 is then
    // a cubic along the radial line with end derivatives |Y| and that length (h of node 0 is 1);
    // it runs one way only while the end derivative is at most four times |Y|. Beyond that,
    // on a foot far shorter than the involute's derivative at node 1 (a base fillet lowered to
    // a clearance of a few thousandths), it would run back below Q and up again, folding the
    // outline onto itself: there node 1's tangent takes the foot's own length, and the foot is
    // a straight line run at even speed.
    db_point& t1 = flank[1].tangent;
    double length = host::vec_length(t1.data());
    const double foot = host::vec_length(y.data());
    if (length > 4.0 * foot) length = foot;
    db_point direction = y;
    host::vec_normalize(direction.data());
    host::vec_scale(direction.data(), length);
    t1 = direction;
}

}  // namespace gear
