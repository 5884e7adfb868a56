// The root arc: the root circle across the tooth space, from the point where this tooth's base
// fillet touches it (polar angle beta) to the point where the next tooth's mirrored base fillet
// does (pi - beta + one pitch).
#include "gear/tooth/root_arc.hpp"

#include <cmath>

#include "gear/tooth/base_fillet.hpp"

namespace gear {

void make_root_arc(geometry::CArc& arc, double angle, ToothProportionRecord& proportions) {
    const double bf = GearParameters.base_fillet_radius;
    const double rr = root_radius(proportions);
    const double beta = base_fillet_root_angle(angle, bf, rr);
    geometry::db_arc a;
    a.center = {0.0, 0.0, 0.0};
    a.normal = {0.0, 0.0, 1.0};
    a.begin_vector = {std::cos(beta), std::sin(beta), 0.0};
    a.angle = math.two_pi / proportions.tooth_count - (beta + math.pi * (-0.5)) * 2.0;
    a.radius = rr;
    arc.SetArc(a);
}

}  // namespace gear
