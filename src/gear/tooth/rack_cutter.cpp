// The rack cutter of the generated root: its proportions from the gear's, the limits of its tip
// radius, the closed-form envelope of its tip round and where that envelope meets the involute.
// Frames and the parameter a as in rack_cutter.hpp.
#include "gear/tooth/rack_cutter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gear/profile_shift.hpp"

namespace gear {

using geometry::db_point;

namespace {

using std::numbers::pi;

double involute_of(double rb, double r) {
    const double alpha = std::acos(std::min(1.0, rb / r));
    return std::tan(alpha) - alpha;
}

// How far a point lies on the tooth-space side of the computed flank (positive) or inside the
// tooth (negative), as a polar angle at the point's own radius: against the involute above the
// base circle and against the radial line at base_angle below it, where a tooth with no undercut
// would have nothing either.
double space_side(const RackCutter& c, const db_point& e) {
    const double radius = std::hypot(e.x, e.y);
    const double theta = std::atan2(e.y, e.x);
    if (radius <= c.base_radius) return theta - c.base_angle;
    return theta - (c.base_angle - involute_of(c.base_radius, radius));
}

double space_side_at(const RackCutter& c, double a) {
    return space_side(c, envelope_at(c, a).point);
}

// The pitch-circle thickness of the tooth that base_angle places: twice the angle from the centre
// line to the flank at the pitch circle, as an arc.
double pitch_thickness(const ToothProportionRecord& p, double base_angle) {
    const double half = base_angle - pi / 2 - involute_of(p.base_radius, p.pitch_radius);
    return 2.0 * half * p.pitch_radius;
}

}  // namespace

bool generated_root_requested() {
    // The rack cutter's envelope is the root of an external gear; an internal gear's root is cut
    // by a pinion-shaped cutter, and a rack's by no rolling at all.
    return AddedInputs.generated_root != 0 && AddedInputs.part_kind == PartKind::external;
}

RackCutter make_rack_cutter(const ToothProportionRecord& p, double base_angle, double tip_radius) {
    RackCutter c;
    c.pitch_radius = p.pitch_radius;
    c.base_radius = p.base_radius;
    c.root_radius = root_radius(p);
    c.cos_a = p.base_radius / p.pitch_radius;
    c.sin_a = std::sqrt(std::max(0.0, 1.0 - c.cos_a * c.cos_a));
    c.pitch = 2.0 * pi * p.pitch_radius / p.tooth_count;
    c.thickness = pitch_thickness(p, base_angle);
    c.depth = p.pitch_radius - c.root_radius;
    c.tip_radius = tip_radius;
    c.base_angle = base_angle;
    const double tan_a = c.sin_a / c.cos_a;
    // The straight flank ends where the round touches it, this deep below the rolling line; the
    // round's centre lies rho inside the flank and rho above the tip line.
    const double straight_depth = c.depth - tip_radius * (1.0 - c.sin_a);
    c.round_u = -0.5 * c.thickness - straight_depth * tan_a - tip_radius * c.cos_a;
    c.round_v = -(c.depth - tip_radius);
    // The contact direction from the centre turns from straight down (a = 0) to the flank's
    // outward normal (cos a, -sin a), reached when a / v_c = -cos a / sin a.
    c.flank_end = -c.round_v * c.cos_a / c.sin_a;
    return c;
}

double cutter_working_clearance(const ToothProportionRecord& p) {
    // The basic rack's own dedendum less its addendum: a shift moves the rack out, the root
    // circle with it and the outside circle by the shift less the tip shortening, but the rack
    // and the depth its mate's tips reach stay what they are.
    const ProfileShiftLengths s = run_profile_shift();
    return (p.pitch_radius - root_radius(p)) - (p.outside_radius - p.pitch_radius) + 2.0 * s.shift -
           s.tip_shortening;
}

double cutter_tip_room(const ToothProportionRecord& p, double base_angle) {
    const RackCutter sharp = make_rack_cutter(p, base_angle, 0.0);
    const double tan_a = sharp.sin_a / sharp.cos_a;
    // Half the width of the cutter tooth's tip line with sharp corners; a round of radius rho
    // takes rho (1 - sin a) / cos a of it.
    const double half_tip = 0.5 * (sharp.pitch - sharp.thickness) - sharp.depth * tan_a;
    return half_tip * sharp.cos_a / (1.0 - sharp.sin_a);
}

double largest_cutter_tip_radius(const ToothProportionRecord& p, double base_angle) {
    const double room = cutter_tip_room(p, base_angle);
    const RackCutter sharp = make_rack_cutter(p, base_angle, 0.0);
    // A basic rack whose dedendum does not exceed its addendum leaves no room for a round at
    // all: sharp tips, the most the straight flank can do.
    const double straight = std::max(0.0, cutter_working_clearance(p)) / (1.0 - sharp.sin_a);
    return std::min(room, straight);
}

EnvelopeSample envelope_at(const RackCutter& c, double a) {
    const double r = c.pitch_radius, rho = c.tip_radius, v = c.round_v;
    const double l = std::hypot(a, v);
    // In the rack's moving frame, relative to the gear centre on the line of centres: the
    // round's centre (a, r + v) moved rho further along the line from the pitch point.
    const double k = 1.0 + rho / l;
    const double wx = a * k, wy = r + v * k;
    const double dk = -rho * a / (l * l * l);
    const double dwx = k + a * dk, dwy = v * dk;
    // Turned into the gear's frame by theta = (a - u_c) / r, counter-clockwise.
    const double theta = (a - c.round_u) / r;
    const double cs = std::cos(theta), sn = std::sin(theta);
    EnvelopeSample s;
    s.point = {cs * wx - sn * wy, sn * wx + cs * wy, 0.0};
    // d/da of R(theta) w = R(theta) (w' + J w / r), J the quarter turn.
    const double gx = dwx - wy / r, gy = dwy + wx / r;
    s.derivative = {cs * gx - sn * gy, sn * gx + cs * gy, 0.0};
    return s;
}

double form_roll(const RackCutter& c) {
    const double straight_depth = c.depth - c.tip_radius * (1.0 - c.sin_a);
    // The straight flank's point this deep touches the gear on the line of action, straight_depth
    // / sin a from the pitch point; the line touches the base circle r sin a from it.
    return (c.pitch_radius * c.sin_a - straight_depth / c.sin_a) / c.base_radius;
}

RootJoin find_root_join(const RackCutter& c) {
    const double end = c.flank_end;
    const double roll = form_roll(c);
    if (roll >= 0.0) return {end, std::max(roll, least_flank_roll), false};
    // Undercut: below the form point the envelope runs inside the tooth and comes back out across
    // the involute at the corner. Sampled closer and closer towards the flank's end, where a
    // slight undercut hides its corner, then the deepest sample refined.
    constexpr int samples = 256;
    double deepest = 0.0, deepest_gap = 0.0;
    for (int k = 1; k <= samples; ++k) {
        const double s = static_cast<double>(k) / samples;
        const double a = end * (1.0 - s * s * s);
        const double gap = space_side_at(c, a);
        if (gap < deepest_gap) {
            deepest_gap = gap;
            deepest = a;
        }
    }
    if (!(deepest_gap < 0.0)) return {end, least_flank_roll, false};
    // The corner: the last crossing from inside the tooth out to the space before the flank's
    // end. A bracket of a few hundred-millionths of a radian of cutter travel is not told apart
    // at any size of drawing; 200 halvings reach the adjacent doubles long before.
    double low = deepest, high = end;
    for (int step = 0; step < 200; ++step) {
        const double mid = low + 0.5 * (high - low);
        if (!(mid > low && mid < high)) break;
        (space_side_at(c, mid) < 0.0 ? low = mid : high = mid);
    }
    const db_point corner = envelope_at(c, high).point;
    const double radius = std::hypot(corner.x, corner.y);
    const double t =
        std::sqrt(std::max(0.0, radius * radius / (c.base_radius * c.base_radius) - 1));
    return {high, std::max(t, least_flank_roll), true};
}

double generated_root_angle(const RackCutter& c) { return pi / 2 - c.round_u / c.pitch_radius; }

}  // namespace gear
