// The worked gear of the tooth tests: 20 teeth of diametral pitch 2 and pressure angle 20
// degrees, set straight into the records as the configuration step would leave them.
#pragma once

#include <string>
#include <vector>

#include "gear/data_file.hpp"
#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "support.hpp"

namespace gear_support {

// The worked gear: 20 teeth, pitch radius 5, addendum 0.5, clearance 0.125 and the base circle
// of a 20 degree pressure angle (5 cos 20 degrees), fillet radii 0.05, no backlash.
namespace worked {
inline constexpr int teeth = 20;
inline constexpr double pitch_radius = 5.0;
inline constexpr double outside_radius = 5.5;
inline constexpr double base_radius = 4.698463103929543;
inline constexpr double clearance = 0.125;
inline constexpr double fillet = 0.05;
inline constexpr double base_fillet = 0.05;
}  // namespace worked

// The worked gear in the records as the configuration step leaves them, on layer 0 in colour 13,
// with other fillet radii when given.
inline void set_worked_gear(double fillet = worked::fillet,
                            double base_fillet = worked::base_fillet) {
    gear::reset_module_state_for_testing();
    gear::ToothProportions.pitch_radius = worked::pitch_radius;
    gear::ToothProportions.outside_radius = worked::outside_radius;
    gear::ToothProportions.base_radius = worked::base_radius;
    gear::ToothProportions.base_clearance = worked::clearance;
    gear::ToothProportions.tip_fillet_radius = fillet;
    gear::ToothProportions.tooth_count = worked::teeth;
    gear::GearParameters.fillet_radius = fillet;
    gear::GearParameters.base_fillet_radius = base_fillet;
    gear::GearParameters.backlash = 0.0;
}

// The text of a data file for a gear: a fresh module's values with `change` applied to the two
// records (for instance [](auto& p, auto& a) { p.num_teeth = 12; a.profile_shift = 0.3; }),
// written as the data-file writer writes them.
template <typename Change>
std::string data_file_text(Change change) {
    gear::GearParameterRecord values = gear::initial_parameters;
    gear::AddedInputRecord added = gear::initial_added_inputs;
    change(values, added);
    return gear::gear_data_file_text(values, added);
}

// The tooth stages' state, its eight values in the order of tooth_state.hpp, and the same set
// to first, first + 1, ... so that a test can tell each one apart.
inline std::vector<double> tooth_state() {
    return {gear::base_angle, gear::tip_angle,         gear::involute_origin, gear::roll_step,
            gear::roll_end,   gear::segment_fit.start, gear::segment_fit.end, gear::carried_length};
}
inline void set_tooth_state(double first) {
    gear::base_angle = first;
    gear::tip_angle = first + 1.0;
    gear::involute_origin = first + 2.0;
    gear::roll_step = first + 3.0;
    gear::roll_end = first + 4.0;
    gear::segment_fit = {first + 5.0, first + 6.0};
    gear::carried_length = first + 7.0;
}

}  // namespace gear_support
