// The kind of part a run makes (an external gear, an internal (ring) gear or a rack) as the
// geometry reads it, from one place, and the tooth proportions of a ring, which are those of
// its tooth spaces, with the rules that bound a ring and a rack.
#pragma once

#include "gear/records.hpp"

namespace gear {

// The kind of part the run makes: the added input part_kind (records.hpp).
[[nodiscard]] inline PartKind part_kind_of_run() { return AddedInputs.part_kind; }

// A ring's tooth spaces are the teeth of the external gear of its tooth count turned inside out:
// with the external gear's proportions in `p`, this makes `p` describe that space as a tooth,
// whose outside circle is the ring's root circle (the pitch radius plus the external gear's
// dedendum) and whose root circle is the ring's tip circle, on the same base circle. The tip
// circle is the pitch radius less the addendum, raised where needed to interference_tip_radius
// of the smallest pinion (smallest_ring_pinion).
void turn_proportions_inside_out(ToothProportionRecord& p);

// The addendum of the pinions of the ring that turn_proportions_inside_out last turned: the
// external gear's, pitch radius to outside radius.
[[nodiscard]] double ring_pinion_addendum();

// The fewest teeth of a pinion that a ring is drawn for: the fewest teeth of an external gear of
// the same pressure angle that a rack generates without undercut, 2 / sin^2 of the angle rounded
// up (18 at 20 degrees, 32 at 14.5, 12 at 25).
[[nodiscard]] int smallest_ring_pinion(double pitch_radius, double base_radius);

// The smallest tip radius of a ring (pitch radius rp, base radius rb, `teeth` teeth) whose tips
// stay out of the involute interference of every pinion of at least `pinion_teeth` teeth of the
// same pitch at the standard centre distance: the distance from the ring's centre of the point
// where the line of action touches that pinion's base circle.
[[nodiscard]] double interference_tip_radius(double rp, double rb, int teeth, int pinion_teeth);

// The radius of a ring's rim, its outer circle: the ring's root radius plus 3 / DP.
[[nodiscard]] double ring_rim_radius(const ToothProportionRecord& space, double diametral_pitch);

// How far the back edge of a rack lies below its root line: 3 / DP.
[[nodiscard]] double rack_back_depth(double diametral_pitch);

}  // namespace gear
