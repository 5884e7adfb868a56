// The profile shift: the gear as the basic rack cuts it when the rack is moved out from the
// gear's centre by x modules (x / DP in drawing units). The root circle and the outside circle
// move out by that much, the base circle stays, and the tooth grows thicker on the pitch circle
// by 2 x tan(alpha) / DP, alpha the pressure angle (cos alpha = base radius / pitch radius); the
// flank is the same involute. A tip shortening lowers the outside circle again.
#pragma once

#include "gear/records.hpp"

namespace gear {

// The shift and the tip shortening as lengths, in drawing units.
struct ProfileShiftLengths {
    double shift = 0;
    double tip_shortening = 0;
};

// The run's shift and tip shortening, from the added inputs and the diametral pitch: 0 and 0
// when the inputs are at their defaults (whatever the pitch).
[[nodiscard]] ProfileShiftLengths run_profile_shift();

// Moves the outside circle out by shift less tip shortening and the root circle out by the
// shift (the clearance below the base circle shrinks by it; base radius and pitch radius stay).
// With both 0 the record is left as it is, bit for bit.
void apply_profile_shift(ToothProportionRecord& tooth, const ProfileShiftLengths& s);

// How much thicker the shift makes the tooth on the pitch circle (arc length): 2 shift tan
// alpha, cos alpha = base radius / pitch radius. 0 for no shift; not a number when the base
// circle is not below the pitch circle (which the tooth's checks refuse).
[[nodiscard]] double pitch_thickness_growth(const ToothProportionRecord& p, double shift);

}  // namespace gear
