// The fillet of the generated root, fitted to the closed-form envelope of the cutter's tip round.
// Frame as for the tooth (rack_cutter.hpp).
#include "gear/tooth/generated_fillet.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gear {

using geometry::db_point;

namespace {

// The cubic Hermite interpolant between two envelope samples a step h apart, at u in [0, 1].
db_point hermite(const EnvelopeSample& s0, const EnvelopeSample& s1, double h, double u) {
    const double h00 = (2 * u - 3) * u * u + 1, h10 = ((u - 2) * u + 1) * u;
    const double h01 = (3 - 2 * u) * u * u, h11 = (u - 1) * u * u;
    auto mix = [&](double p0, double d0, double p1, double d1) {
        return h00 * p0 + h10 * h * d0 + h01 * p1 + h11 * h * d1;
    };
    return {mix(s0.point.x, s0.derivative.x, s1.point.x, s1.derivative.x),
            mix(s0.point.y, s0.derivative.y, s1.point.y, s1.derivative.y), 0.0};
}

// How far the interpolant of [a0, a1] strays from the envelope: its error vanishes at both ends
// with its slope and peaks near the middle; three points find it.
double segment_error(const RackCutter& c, double a0, double a1, const EnvelopeSample& s0,
                     const EnvelopeSample& s1) {
    double worst = 0.0;
    for (const double u : {0.25, 0.5, 0.75}) {
        const db_point fit = hermite(s0, s1, a1 - a0, u);
        const db_point exact = envelope_at(c, a0 + u * (a1 - a0)).point;
        worst = std::max(worst, std::hypot(fit.x - exact.x, fit.y - exact.y));
    }
    return worst;
}

// A spline holds at most 65535 nodes; a segment is not halved below this share of the fillet.
constexpr int max_fillet_nodes = 65535;
constexpr int max_halvings = 40;

}  // namespace

RackCutter run_cutter(const ToothProportionRecord& p, double base_angle) {
    return make_rack_cutter(p, base_angle, GearParameters.base_fillet_radius);
}

void fit_generated_fillet(geometry::CSpline& fillet, const RackCutter& c, const RootJoin& join,
                          const db_point& flank_start, double tolerance) {
    // Depth-first halving from eight equal steps: a stack of the ends still to be settled, the
    // settled nodes in order of a.
    constexpr int first_steps = 8;
    std::vector<double> nodes = {0.0};
    std::vector<std::pair<double, int>> pending;
    for (int k = first_steps; k >= 1; --k) pending.push_back({join.a * k / first_steps, 0});
    while (!pending.empty()) {
        const auto [a1, depth] = pending.back();
        const double a0 = nodes.back();
        const bool room = depth < max_halvings && nodes.size() + pending.size() + 1 <
                                                      static_cast<std::size_t>(max_fillet_nodes);
        if (room && segment_error(c, a0, a1, envelope_at(c, a0), envelope_at(c, a1)) > tolerance) {
            pending.back().second = depth + 1;
            pending.push_back({a0 + 0.5 * (a1 - a0), depth + 1});
            continue;
        }
        nodes.push_back(a1);
        pending.pop_back();
    }
    const int n = static_cast<int>(nodes.size());
    fillet.SetNumberOfPoints(n);
    for (int k = 0; k < n; ++k) {
        const EnvelopeSample s = envelope_at(c, nodes[k]);
        const double h = k + 1 < n ? nodes[k + 1] - nodes[k] : 1.0;
        fillet[k] = {s.point, s.derivative, h};
    }
    // The fillet ends exactly where the flank starts (the two agree to the search's rounding).
    fillet[n - 1].point = flank_start;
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
