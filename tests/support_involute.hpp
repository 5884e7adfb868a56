// Whole spur gears with exact involute flanks, built without the module: for the mesh tests and
// benchmarks, an oracle independent of the generator. Frame: the gear centre at the origin, tooth
// 0 centred on +x; lengths in drawing units, angles in radians.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "dsn/reader.hpp"

namespace test_support {

inline constexpr double involute_pi = std::numbers::pi;

inline double involute_of(double rb, double r) {
    double a = std::acos(rb / r);
    return std::tan(a) - a;
}

struct GearSpec {
    int teeth = 20;
    double diametral_pitch = 2, pressure_degrees = 20, backlash = 0;
    // From the pitch circle down to the root circle, over DP; the root must lie below the base
    // circle, where the flank's radial foot starts.
    double dedendum = 1.25;
    // The profile shift in modules: the root and outside circles out by shift / DP, the tooth
    // on the pitch circle thicker by 2 shift tan(alpha) / DP.
    double shift = 0;
};

struct Built {
    dsn::Drawing drawing;
    double pitch_radius = 0, base_radius = 0, outside_radius = 0, root_radius = 0;
    double half_base_angle = 0;  // half the tooth's angular thickness at the base circle
};

inline dsn::Record record(std::uint8_t type, decltype(dsn::Record::body) body) {
    dsn::Record r;
    r.type = type;
    r.color = 13;
    r.body = std::move(body);
    return r;
}

inline dsn::Record arc_record(double radius, double from, double to) {
    dsn::Arc a;
    a.center = {0, 0, 0};
    a.normal = {0, 0, 1};
    a.begin_vector = {std::cos(from), std::sin(from), 0};
    a.radius = radius;
    a.angle = to - from;
    return record(dsn::arc_record, a);
}

inline dsn::Point on_circle(double radius, double angle) {
    return {radius * std::cos(angle), radius * std::sin(angle), 0};
}

// An involute of the base circle from polar angle `start`, unwinding counter-clockwise (sense
// +1) or clockwise (-1), as a Hermite spline whose nodes lie on it with its own derivatives:
// half a degree of roll a segment keeps the cubic within about 1e-12 of the base radius.
inline dsn::Record involute_record(double rb, double start, int sense, double roll_end) {
    dsn::Spline s;
    s.spline_type = dsn::cubic_hermite_spline;
    int n = static_cast<int>(std::ceil(roll_end / (0.5 * involute_pi / 180)));
    double step = roll_end / n;
    for (int i = 0; i <= n; ++i) {
        double t = step * i;
        double a = start + sense * t;
        dsn::Node node;
        node.point = {rb * (std::cos(a) + sense * t * std::sin(a)),
                      rb * (std::sin(a) - sense * t * std::cos(a)), 0};
        node.tangent = {rb * t * std::cos(a), rb * t * std::sin(a), 0};
        node.h = step;
        s.nodes.push_back(node);
    }
    s.end_parameter = n;
    return record(dsn::spline_record, s);
}

// A whole gear with sharp tips: per tooth a radial foot, an involute flank, a tip arc on the
// outside circle, the other flank and foot, and the root arc to the next tooth. Each tooth is
// thinned by half the backlash on the pitch circle.
inline Built involute_gear(const GearSpec& g) {
    Built b;
    const double alpha = g.pressure_degrees * involute_pi / 180;
    b.pitch_radius = g.teeth / (2 * g.diametral_pitch);
    b.base_radius = b.pitch_radius * std::cos(alpha);
    b.outside_radius = b.pitch_radius + (1 + g.shift) / g.diametral_pitch;
    b.root_radius = b.pitch_radius - (g.dedendum - g.shift) / g.diametral_pitch;
    const double rb = b.base_radius, ra = b.outside_radius, rr = b.root_radius;
    b.half_base_angle = involute_of(rb, b.pitch_radius) +
                        (2 * involute_pi / g.teeth - g.backlash / b.pitch_radius) / 4 +
                        g.shift / g.diametral_pitch * std::tan(alpha) / b.pitch_radius;
    const double roll_end = std::sqrt(ra * ra / (rb * rb) - 1);
    const double tip_half = b.half_base_angle - involute_of(rb, ra);
    for (int k = 0; k < g.teeth; ++k) {
        double c = 2 * involute_pi * k / g.teeth;
        double low = c - b.half_base_angle, high = c + b.half_base_angle;
        auto& r = b.drawing.records;
        r.push_back(record(dsn::line_record, dsn::Line{on_circle(rr, low), on_circle(rb, low)}));
        r.push_back(involute_record(rb, low, +1, roll_end));
        r.push_back(arc_record(ra, c - tip_half, c + tip_half));
        r.push_back(involute_record(rb, high, -1, roll_end));
        r.push_back(record(dsn::line_record, dsn::Line{on_circle(rb, high), on_circle(rr, high)}));
        r.push_back(arc_record(rr, high, c + 2 * involute_pi / g.teeth - b.half_base_angle));
    }
    return b;
}

// Circular backlash on the operating pitch circle of two involute gears at centre distance d:
// the circular pitch there less both tooth thicknesses there.
inline double exact_backlash(const Built& p, const Built& g, int z1, int z2, double d) {
    double alpha = std::acos((p.base_radius + g.base_radius) / d);
    double inv = std::tan(alpha) - alpha;
    double r1 = d * z1 / (z1 + z2), r2 = d * z2 / (z1 + z2);
    double s1 = 2 * r1 * (p.half_base_angle - inv), s2 = 2 * r2 * (g.half_base_angle - inv);
    return 2 * involute_pi * r1 / z1 - s1 - s2;
}

}  // namespace test_support
