// The involute flank spline: node sampling, the fit of each segment's tangent lengths and the
// radial foot down to the base fillet.
#include "gear/tooth/flank.hpp"

#include <cmath>

#include "gear/tooth/involute.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "host/vector_functions.hpp"

namespace gear {

using geometry::db_point;

int flank_step_count(double roll) {
    return static_cast<int>(std::ceil(roll * math.deg_per_rad * (1.0 / 9.0)));
}

int build_flank(geometry::CSpline& flank, double angle, ToothProportionRecord& proportions) {
    involute_origin = angle;
    const double r_end = find_tip_contact_radius();
    const double rb = proportions.base_radius;
    roll_end = std::sqrt((r_end * r_end) / (rb * rb) - 1.0);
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
    // Node 1 keeps its tangent's length but now points along the radial foot.
    db_point& t1 = flank[1].tangent;
    const double length = host::vec_length(t1.data());
    db_point direction = y;
    host::vec_normalize(direction.data());
    host::vec_scale(direction.data(), length);
    t1 = direction;
}

}  // namespace gear
