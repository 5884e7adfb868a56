// The two polar angles that place the tooth: where the computed flank leaves the base circle
// and where it reaches the outside circle (held in the tooth state, gear/tooth/tooth_state.hpp).
#pragma once

namespace gear {

// Sets base_angle and tip_angle from ToothProportions and the backlash; returns 0.
int compute_tooth_angles();

}  // namespace gear
