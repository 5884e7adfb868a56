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
// measured between the cubic and the envelope at the same parameter, which bounds the distance
// between the two curves from above.
inline constexpr double fillet_fit_tolerance = 1.0e-7;

// Fills `fillet` with the envelope from the root circle (a = 0) up to the join, its last node
// put on `flank_start`, the flank's first point; node k's tangent is the envelope's derivative
// and its h the step in a to node k + 1, so each segment is the cubic Hermite interpolant of the
// envelope. Segments are halved until each strays no more than `tolerance` (drawing units).
void fit_generated_fillet(geometry::CSpline& fillet, const RackCutter& c, const RootJoin& join,
                          const geometry::db_point& flank_start, double tolerance);

// The driver's stage: the fillet of the run's cutter, ending on the flank's first node.
void make_generated_fillet(geometry::CSpline& fillet, const geometry::CSpline& flank,
                           double base_angle, const ToothProportionRecord& p);

}  // namespace gear
