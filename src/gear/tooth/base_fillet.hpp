// The base fillet: the arc that leaves the root circle tangentially and meets the flank's radial
// foot at the flank's first node.
#pragma once

#include "gear/records.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The polar angle beta (radians) at which a base fillet of radius `bf` touches the root circle
// of radius `rr`, for a flank foot on the radial line at `base_angle`: the fillet's centre lies
// at the distance rr + bf from the gear centre, asin(bf / (rr + bf)) beyond the radial line.
// The root arc starts there, and the validation checks that the two fillets of a tooth space
// leave it a sweep.
[[nodiscard]] double base_fillet_root_angle(double base_angle, double bf, double rr);

// The arc of radius base_fillet_radius that leaves the root circle tangentially and meets the
// flank's radial foot tangentially at the flank's first node. The flank is not read.
void make_base_fillet(geometry::CArc& arc, double base_angle, geometry::CSpline& flank,
                      ToothProportionRecord& proportions);

}  // namespace gear
