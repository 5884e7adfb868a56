// The root arc: the piece of the root circle across the tooth space.
#pragma once

#include "gear/records.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The piece of the root circle from this tooth's base fillet across the tooth space to the
// mirrored base fillet of the neighbouring tooth at larger polar angles.
void make_root_arc(geometry::CArc& arc, double base_angle, ToothProportionRecord& proportions);

}  // namespace gear
