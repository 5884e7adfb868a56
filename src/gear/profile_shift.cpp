// The profile shift applied to the tooth proportions and to the tooth's thickness.
#include "gear/profile_shift.hpp"

#include <cmath>

namespace gear {

ProfileShiftLengths run_profile_shift() {
    ProfileShiftLengths s;
    const double dp = GearParameters.diametral_pitch;
    // A module is 1 / DP; an input at 0 stays 0 even where the pitch is not yet valid.
    if (AddedInputs.profile_shift != 0.0) s.shift = AddedInputs.profile_shift / dp;
    if (AddedInputs.tip_shortening != 0.0) s.tip_shortening = AddedInputs.tip_shortening / dp;
    return s;
}

void apply_profile_shift(ToothProportionRecord& tooth, const ProfileShiftLengths& s) {
    // Adding 0 changes no bit, so an unshifted gear keeps today's proportions exactly.
    tooth.outside_radius = tooth.outside_radius + (s.shift - s.tip_shortening);
    tooth.base_clearance = tooth.base_clearance - s.shift;
}

double pitch_thickness_growth(const ToothProportionRecord& p, double shift) {
    if (shift == 0.0) return 0.0;
    const double rb = p.base_radius, rp = p.pitch_radius;
    const double tan_alpha = std::sqrt(rp * rp - rb * rb) / rb;
    return 2.0 * shift * tan_alpha;
}

}  // namespace gear
