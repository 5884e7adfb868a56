// The root arc: the root circle across the tooth space, from the point where this tooth's base
// fillet touches it (polar angle beta, that of the fillet's centre) to the point where the next
// tooth's mirrored base fillet does (pi - beta + one pitch); on a generated root, between the
// points where the two fillets of the tooth space leave it.
#include "gear/tooth/root_arc.hpp"

#include <cmath>

#include "gear/tooth/generated_fillet.hpp"
#include "gear/tooth/root_geometry.hpp"

namespace gear {

void make_root_arc(geometry::CArc& arc, double angle, ToothProportionRecord& proportions) {
    const double bf = GearParameters.base_fillet_radius;
    // A generated root leaves the root circle where the cutter's tip round last touches it.
    const double beta = generated_root_requested()
                            ? generated_root_angle(run_cutter(proportions, angle))
                            : base_fillet_centre_angle(angle, bf, proportions);
    geometry::db_arc a;
    a.center = {0.0, 0.0, 0.0};
    a.normal = {0.0, 0.0, 1.0};
    a.begin_vector = {std::cos(beta), std::sin(beta), 0.0};
    a.angle = root_arc_sweep(beta, proportions);
    a.radius = root_radius(proportions);
    arc.SetArc(a);
}

}  // namespace gear
