// The corners of an outline that a generated root makes on purpose: where the fillet that the
// cutter's tip cuts meets the involute flank it has cut into (an undercut), the outline turns
// sharply by design, and such a corner is no fault of tangency.
#pragma once

#include <vector>

#include "dsn/outline.hpp"

namespace dsn {

// One flag for each of o.corners, in their order: true for an undercut corner. Such a corner
// joins two splines strictly between the smallest and the largest radius; one of them leaves it
// outwards and the other inwards, both on the same side of the radial line through it (the
// outline doubles back sideways, a spike into the tooth space), and the outline turns towards
// the material there (a convex corner of its closed chain).
std::vector<bool> undercut_corners(const Outline& o);

}  // namespace dsn
