// The run's rules for a generated root: the correction of a cutter tip radius that does not fit,
// the checks that the cutter can make the tooth, and the note on an undercut gear. They read the
// run's parameters and proportions (GearParameters, ToothProportions).
#pragma once

#include <string>

#include "gear/records.hpp"

namespace gear {

// The configuration step's correction (set_cutter_tip_fit): false when the root is not
// generated. Else lowers a base fillet radius larger than the cutter's tips take to the largest
// that fits, with an "Info" box that names both, and returns true. Proportions the tooth cannot
// be made of are left to the tooth's checks.
bool correct_cutter_tip_radius();

// The tooth's checks of a generated root, after the checks of the circles, the backlash and the
// tip fillet; r_end is the radius at which the flank ends. Empty when the cutter makes the tooth,
// else the refusal. Need the tooth angles.
std::string check_cutter_fits(double r_end);

// The involute's roll angle at which a generated flank starts.
double generated_flank_start_roll();

// When the run's generated gear is undercut, an "Info" box says so, with the form circle and the
// contact ratio with a rack. Needs the tooth angles.
void note_generated_undercut();

}  // namespace gear
