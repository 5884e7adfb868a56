// The entities that close the tooth outline round the flank and the tip fillet: the base
// fillet, the root arc across the tooth space and the top land across the tooth.
#pragma once

#include "gear/records.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The arc of radius base_fillet_radius that leaves the root circle tangentially and meets the
// flank's radial foot tangentially at the flank's first node. The flank is not read.
void make_base_fillet(geometry::CArc& arc, double base_angle, geometry::CSpline& flank,
                      ToothProportionRecord& proportions);

// The piece of the root circle from this tooth's base fillet across the tooth space to the
// mirrored base fillet of the neighbouring tooth at larger polar angles.
void make_root_arc(geometry::CArc& arc, double base_angle, ToothProportionRecord& proportions);

// The horizontal line across the top of the tooth, from the tip fillet's top point (or the
// flank's point on the outside circle) to its mirror image; returns 0.
int make_top_land(geometry::CLine& line, geometry::CArc& tip_fillet);

}  // namespace gear
