// The top land: the straight line across the top of the tooth.
#pragma once

#include "geometry/entities.hpp"

namespace gear {

// The horizontal line across the top of the tooth, from the tip fillet's top point (or the
// flank's point on the outside circle) to its mirror image; returns 0.
int make_top_land(geometry::CLine& line, geometry::CArc& tip_fillet);

}  // namespace gear
