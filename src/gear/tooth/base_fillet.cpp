// The base fillet: a circle of radius bf that touches the root circle from outside and the
// radial line at base_angle, on which the flank's foot ends.
//
// With rr the root radius and d = rr + bf the distance of its centre from the gear centre, the
// centre lies at the polar angle beta = base_angle + asin(bf / d), on the tooth-space side of the
// radial line; the fillet touches the root circle at rr * (cos beta, sin beta).
#include "gear/tooth/base_fillet.hpp"

#include <cmath>

#include "host/vector_functions.hpp"

namespace gear {

double base_fillet_root_angle(double base_angle, double bf, double rr) {
    return std::asin(bf / (rr + bf)) + base_angle;
}

void make_base_fillet(geometry::CArc& arc, double angle, geometry::CSpline& /*flank*/,
                      ToothProportionRecord& proportions) {
    const double bf = GearParameters.base_fillet_radius;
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
