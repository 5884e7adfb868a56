// The generated root's pieces of the tooth: the fillet that the rack cutter's tip round leaves,
// fitted as one Hermite spline from the root circle up to the flank's first point, and the
// values the flank, the root arc and the run's checks take from the cutter.
#pragma once

#include "gear/records.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The run's cutter: the gear's proportions and tooth angle, its tips rounded with the (corrected)
// base fillet radius.
RackCutter run_cutter(const ToothProportionRecord& p, double base_angle);

// The spline follows the exact envelope to within this much of a module (1 / diametral pitch),
// measured as the distance from the cubic's points to the envelope: a tenth of the millionth of a
// module that the fillet is held to, room for what six points a segment may miss.
inline constexpr double fillet_fit_tolerance = 1.0e-7;

// Fills `fillet` with the envelope from the root circle (a = 0) up to the join, its last node
// put on `flank_start`, the flank's first point. Each segment runs along the envelope's tangents
// at its ends, with tangent lengths fitted so that its midpoint is the envelope's point halfway
// in a; segments are halved until none strays more than `tolerance` (drawing units).
void fit_generated_fillet(geometry::CSpline& fillet, const RackCutter& c, const RootJoin& join,
                          const geometry::db_point& flank_start, double tolerance);

// The driver's stage: the fillet of the run's cutter, ending on the flank's first node.
void make_generated_fillet(geometry::CSpline& fillet, const geometry::CSpline& flank,
                           double base_angle, const ToothProportionRecord& p);

}  // namespace gear
