// The two polar angles that place the tooth: where the computed flank leaves the base circle
// and where it reaches the outside circle.
#include "gear/tooth/tooth_angles.hpp"

#include <cmath>

#include "gear/part_kind.hpp"
#include "gear/profile_shift.hpp"
#include "gear/records.hpp"
#include "gear/tooth/involute.hpp"

namespace gear {

int compute_tooth_angles() {
    const ToothProportionRecord& p = ToothProportions;
    // (two_pi / N - backlash / pitch_radius) / 2 is the tooth's angular thickness at the pitch
    // circle, half a pitch less half the backlash; a quarter of the bracket is the angle from the
    // centre line to the flank there, and the involute function carries it down to the base
    // circle.
    // A ring is drawn as its tooth spaces, each a tooth of these proportions: the backlash
    // widens it, so that the ring's teeth are thinned. A profile shift thickens the tooth (the
    // space) on the pitch circle (gear/profile_shift.hpp): half of that growth over the pitch
    // radius widens the angle from the centre line to the flank.
    const double backlash = part_kind_of_run() == PartKind::internal ? -GearParameters.backlash
                                                                     : GearParameters.backlash;
    const double i_p = involute_function(p.pitch_radius);
    const double widening =
        0.5 * pitch_thickness_growth(p, run_profile_shift().shift) / p.pitch_radius;
    const double a =
        i_p + (math.two_pi / p.tooth_count - backlash / p.pitch_radius) * 0.25 + widening;
    const double t = a - involute_function(p.outside_radius);
    base_angle = math.half_pi + a;
    tip_angle = math.half_pi + t;
    return 0;
}

}  // namespace gear
