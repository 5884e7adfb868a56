// The tooth stages' module-wide state: the angles that place the tooth and the values the flank
// stages hand on to each other. Each holds what the last run's stages left; nothing but the
// stages named below writes it, reset_tooth_state (run by gear::reset_module_state_for_testing)
// puts all of it back to its value at load, and a gear::ModuleSnapshot saves and puts it back.
//
// Frame: the gear centre is the origin, the computed tooth's centre line is the +y axis; polar
// angles run counter-clockwise from +x, in radians.
#pragma once

namespace gear {

// Fitted start and end tangent lengths of the segment that begins at the node being built.
struct segment_fit_record {
    double start;
    double end;
};

// Set by compute_tooth_angles (radians, polar angles).
extern double base_angle;  // where the computed flank leaves the base circle
extern double tip_angle;   // the computed flank's point on the outside circle

// Polar angle (radians) of the involute's start on the base circle; every involute function
// reads it. Set by build_flank to base_angle (the checks of the tooth set it too, and put it
// back as they found it).
extern double involute_origin;

// Set by build_flank and its node builders; overwritten by every flank.
extern double roll_step;  // roll-angle step between consecutive involute nodes, radians
extern double roll_end;   // roll angle at the flank's end, radians
extern segment_fit_record segment_fit;  // drawing units
extern double carried_length;  // tangent length handed from one node to the next, drawing units

// Puts every value above back to its value at load (all 0). The reset of the module state runs
// it, and the module state's snapshot saves and puts back every value above (tooth_state.cpp):
// a new value of the tooth state goes here, into the reset and into that save.
void reset_tooth_state();

}  // namespace gear
