// The two added inputs that the profile shift reads, until the table of the gear's inputs holds
// them: the profile-shift coefficient and the tip shortening, both in modules.
#pragma once

namespace gear {

struct AddedInputRecord {
    double profile_shift;   // modules: the cutter moved out by profile_shift / DP
    double tip_shortening;  // modules: the outside circle lowered by tip_shortening / DP
};

// Both 0 at load and after the reset of module state: today's gears.
extern AddedInputRecord AddedInputs;

}  // namespace gear
