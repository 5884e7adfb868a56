// The base fillet: a circle of radius bf that touches the root circle from outside and the flank,
// on which the flank starts.
//
// Root circle at or below the base circle: with rr the root radius and d = rr + bf the distance
// of its centre from the gear centre, the centre lies at the polar angle
// beta = base_angle + asin(bf / d), on the tooth-space side of the radial line at base_angle that
// the flank's foot runs down; the fillet touches the root circle at rr * (cos beta, sin beta).
// Root circle above the base circle: the centre lies bf out along the involute's normal from the
// point where the flank starts, at rr + bf from the gear centre (see root_geometry.hpp).
#include "gear/tooth/base_fillet.hpp"

#include <cmath>

#include "gear/tooth/root_geometry.hpp"
#include "host/vector_functions.hpp"

namespace gear {

namespace {

// The fillet of a root above the base circle, from its point on the root circle
// counter-clockwise to its contact with the flank. Needs involute_origin at the base angle.
void make_fillet_on_involute(geometry::CArc& arc, double bf, ToothProportionRecord& proportions) {
    const BaseFilletPlace place = place_base_fillet(bf, proportions);
    geometry::db_point begin = place.centre;
    host::vec_normalize(begin.data());
    host::vec_scale(begin.data(), -1.0);
    // The end direction, from the centre to the contact, is the normal into the tooth reversed.
    const geometry::db_point end = {-place.normal.x, -place.normal.y, 0.0};
    geometry::db_arc a;
    a.center = place.centre;
    a.normal = {0.0, 0.0, 1.0};
    a.begin_vector = begin;
    a.angle = std::atan2(begin.x * end.y - begin.y * end.x, begin.x * end.x + begin.y * end.y);
    a.radius = bf;
    arc.SetArc(a);
}

}  // namespace

double base_fillet_root_angle(double base_angle, double bf, double rr) {
    return std::asin(bf / (rr + bf)) + base_angle;
}

void make_base_fillet(geometry::CArc& arc, double angle, geometry::CSpline& /*flank*/,
                      ToothProportionRecord& proportions) {
    const double bf = GearParameters.base_fillet_radius;
    if (root_above_base(proportions)) {
        make_fillet_on_involute(arc, bf, proportions);
        return;
    }
    const double rr = root_radius(proportions);
    const double d = rr + bf;
    const double beta = base_fillet_root_angle(angle, bf, rr);
    geometry::db_point centre = {std::cos(beta), std::sin(beta), 0.0};
    host::vec_scale(centre.data(), d);
    // From the root circle, pointing at the gear centre, counter-clockwise to the radial line.
    geometry::db_point begin = centre;
    host::vec_normalize(begin.data());
    host::vec_scale(begin.data(), -1.0);
    geometry::db_arc a;
    a.center = centre;
    a.normal = {0.0, 0.0, 1.0};
    a.begin_vector = begin;
    a.angle = std::acos(bf / d);
    a.radius = bf;
    arc.SetArc(a);
}

}  // namespace gear
