// The worked gear of the tooth tests: 20 teeth of diametral pitch 2 and pressure angle 20
// degrees, set straight into the records as the configuration step would leave them.
#pragma once

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "support.hpp"

namespace gear_support {

// The worked gear: 20 teeth, pitch radius 5, addendum 0.5, clearance 0.125 and the base circle
// of a 20 degree pressure angle, fillet radii 0.05, no backlash, layer 0, colour 13.
inline void set_worked_gear(double fillet = 0.05, double base_fillet = 0.05) {
    gear::reset_module_state_for_testing();
    gear::ToothProportions.pitch_radius = 5.0;
    gear::ToothProportions.outside_radius = 5.5;
    gear::ToothProportions.base_radius = 4.698463103929543;
    gear::ToothProportions.base_clearance = 0.125;
    gear::ToothProportions.tip_fillet_radius = fillet;
    gear::ToothProportions.tooth_count = 20;
    gear::GearParameters.fillet_radius = fillet;
    gear::GearParameters.base_fillet_radius = base_fillet;
    gear::GearParameters.backlash = 0.0;
}

}  // namespace gear_support
