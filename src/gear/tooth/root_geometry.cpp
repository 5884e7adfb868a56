// The foot of the tooth: root radius, the search for the base fillet's contact with the involute
// when the root circle lies above the base circle, and the angle of the base fillet's centre.
#include "gear/tooth/root_geometry.hpp"

#include <cmath>

#include "gear/tooth/base_fillet.hpp"
#include "gear/tooth/bracket_search.hpp"
#include "gear/tooth/involute.hpp"
#include "host/vector_functions.hpp"

namespace gear {

using geometry::db_point;

bool root_above_base(const ToothProportionRecord& p) { return root_radius(p) > p.base_radius; }

double roll_at_radius(double r, const ToothProportionRecord& p) {
    const double rb = p.base_radius;
    return std::sqrt(r * r / (rb * rb) - 1.0);
}

namespace {

// The flank's point at roll angle t and its unit normal into the tooth space: the tangent turned
// a quarter counter-clockwise (the flank runs outwards with the tooth on its right).
void flank_point_and_space_normal(double roll, db_point& point, db_point& normal) {
    const double phi = involute_origin - roll;
    involute_point(point, phi, -1);
    db_point tangent;
    involute_tangent(tangent, phi, -1);
    const double z_axis[3] = {0.0, 0.0, 1.0};
    host::vec_cross(normal.data(), z_axis, tangent.data());
    host::vec_normalize(normal.data());
}

}  // namespace

double base_contact_gap(double roll, double bf, double rr) {
    db_point point, normal;
    flank_point_and_space_normal(roll, point, normal);
    const double x = point.x + bf * normal.x;
    const double y = point.y + bf * normal.y;
    return std::hypot(x, y) - (rr + bf);
}

RollBracket base_contact_bracket(double bf, const ToothProportionRecord& p) {
    const double rr = root_radius(p);
    return {roll_at_radius(rr, p), roll_at_radius(rr + bf, p)};
}

double find_base_contact_roll(double bf, const ToothProportionRecord& p) {
    const RollBracket bracket = base_contact_bracket(bf, p);
    if (!(bf > 0.0)) return bracket.low;
    const double rr = root_radius(p);
    // The centre's distance grows with the roll angle along the flank, so the gap changes sign
    // once; the search keeps the end at which the fillet still reaches the root circle.
    return last_point_holding([&](double t) { return base_contact_gap(t, bf, rr) <= 0.0; },
                              bracket.low, bracket.high, base_contact_tolerance,
                              base_contact_max_steps);
}

BaseFilletPlace place_base_fillet(double bf, const ToothProportionRecord& p) {
    BaseFilletPlace place;
    place.roll = find_base_contact_roll(bf, p);
    flank_point_and_space_normal(place.roll, place.contact, place.normal);
    place.centre = place.normal;
    host::vec_scale(place.centre.data(), bf);
    host::vec_add(place.centre.data(), place.centre.data(), place.contact.data());
    return place;
}

double base_fillet_centre_angle(double base_angle, double bf, const ToothProportionRecord& p) {
    if (root_above_base(p)) {
        const BaseFilletPlace place = place_base_fillet(bf, p);
        // The centre lies near where the flank starts: its polar angle is taken within half a
        // turn of base_angle, not wrapped past pi (a tooth of a few teeth, or a very large
        // pressure angle or shift, has its flank at polar angles above pi).
        const double angle = std::atan2(place.centre.y, place.centre.x);
        return angle + math.two_pi * std::round((base_angle - angle) / math.two_pi);
    }
    return base_fillet_root_angle(base_angle, bf, root_radius(p));
}

double root_arc_sweep(double beta, const ToothProportionRecord& p) {
    return math.two_pi / p.tooth_count - (beta + math.pi * (-0.5)) * 2.0;
}

}  // namespace gear
