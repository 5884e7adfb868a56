// The base fillet: the arc that leaves the root circle tangentially and meets the flank's radial
// foot at the flank's first node.
#pragma once

#include "gear/records.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The arc of radius base_fillet_radius that leaves the root circle tangentially and meets the
// flank's radial foot tangentially at the flank's first node. The flank is not read.
void make_base_fillet(geometry::CArc& arc, double base_angle, geometry::CSpline& flank,
                      ToothProportionRecord& proportions);

}  // namespace gear
