// The flank of the tooth as one spline: a straight radial foot from the base fillet's tangent
// point up to the base circle, then the involute sampled at equal roll-angle steps up to where
// the tip fillet touches it (or the outside circle). The tangent lengths of each segment are
// fitted so that its cubic passes through the involute's point halfway along the step.
#pragma once

#include "gear/records.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The values the flank stages hand on to each other (roll_step, roll_end, segment_fit,
// carried_length) are in the tooth state.

int build_flank(geometry::CSpline& flank, double base_angle, ToothProportionRecord& proportions);
int make_flank_node(geometry::ssegment& node, double phi, int side);
int fit_segment_lengths(segment_fit_record& fit, double phi, int side);
void extend_flank_to_fillet(geometry::CSpline& flank, double base_angle,
                            ToothProportionRecord& proportions);

// The number of involute steps for a flank that ends at roll angle `roll`: one step for every
// started 9 degrees.
int flank_step_count(double roll);

}  // namespace gear
