// All module-wide state and its one reset. The state of each subsystem lives in one place:
//  - gear/records.hpp: GearParameters (set by the options, the data file and the dialog),
//    run_state (set by the run sequence), ToothProportions (set by the configuration step) and
//    the math constants (set at the start of every run);
//  - gear/config/config_scanner.hpp: the scanner's cursor (set by set_scan_text, moved by
//    scan_token);
//  - gear/tooth/tooth_state.hpp: the tooth angles, the involute origin and the values the flank
//    stages hand on (set by the tooth stages).
// A subsystem above this library registers the reset of its state here, so that the one reset
// restores whatever state the program links, without this library knowing the subsystems.
#pragma once

#include "gear/records.hpp"

namespace gear {

// Adds `reset` to the resets that reset_module_state_for_testing runs; returns true, so that a
// subsystem can register from the initialiser of a namespace-scope constant. Up to eight resets.
bool register_state_reset(void (*reset)());

// Test-only: puts every module-wide record and every registered subsystem's state back to its
// value at load, as a fresh module has it.
void reset_module_state_for_testing();

}  // namespace gear
