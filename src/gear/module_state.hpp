// All module-wide state, its one reset and its one snapshot. The state of each subsystem lives in
// one place:
//  - gear/records.hpp: GearParameters (set by the options, the data file and the dialog),
//    AddedInputs beside it (set by the data file and the dialog),
//    run_state (set by the run sequence), ToothProportions (set by the configuration step) and
//    the math constants (set at the start of every run);
//  - gear/config/config_scanner.cpp: the scanner's cursor (declared in config_scanner.hpp, set by
//    set_scan_text, moved by scan_token);
//  - gear/tooth/tooth_state.hpp: the tooth angles, the involute origin and the values the flank
//    stages hand on (set by the tooth stages);
//  - gear/config/configuration.cpp: the fit of the base fillet (set by set_base_fillet_fit, which
//    the run sequence calls at the start of every run);
//  - gear/config/configuration.cpp also the fit of the generated root's cutter tips (set by
//    set_cutter_tip_fit, likewise);
//  - gear/part_kind.cpp: the addendum of the pinions a ring is made for (set by the configuration
//    step of an internal gear);
//  - gear/data_file.cpp: why the last read of the data file failed and the name it looked for
//    (set by read_gear_data_file);
//  - module/options.cpp: whether the option text named a data file (set by read_options).
// Each of these registers its reset and its save here (this file resets and saves the records
// itself), so that the one reset and the one snapshot take whatever state the program links,
// without this library knowing the subsystems. A subsystem with state of its own registers both.
//
// Not reset or saved here, and why: the application object (module/cogmaker_app.cpp) and the
// dialog kit's registered application (dialog/dialog.cpp) live from the loading of the module to
// its unloading and hold no values of a run; the window session of a dialog shown in a real
// window (module/gear_dialog.cpp) lives from the dialog to end_run_windows at the end of the same
// run. The table of temporary files to remove on a signal (base/signal_cleanup.cpp) belongs to
// the process, not the module: in a host it lives in the host services library, which the
// stand-in host and the module share (the dsn tool has its own), and every file noted in it is
// forgotten once it is renamed or removed.
#pragma once

#include <functional>
#include <vector>

#include "gear/records.hpp"

namespace gear {

// Adds `reset` to the resets that reset_module_state_for_testing runs; returns true, so that a
// subsystem can register from the initialiser of a namespace-scope constant. Up to sixteen.
bool register_state_reset(void (*reset)());

// A subsystem's save: it copies the subsystem's state as it stands and returns what puts that
// copy back. Registered like a reset (register_state_save returns true), up to sixteen.
using StateRestore = std::function<void()>;
using StateSave = StateRestore (*)();
bool register_state_save(StateSave save);

// Test-only: puts every module-wide record and every registered subsystem's state back to its
// value at load, as a fresh module has it.
void reset_module_state_for_testing();

// Every module-wide value as it stood when the snapshot was made, the records and every
// registered subsystem's state, put back when the snapshot goes. Code that runs stages of a run
// and must leave the module as it found it holds one for as long as they run: the dialog's
// preview, which runs the whole run into memory, and the tooth checks, which evaluate the tooth
// angles and the involute.
class ModuleSnapshot {
  public:
    ModuleSnapshot();
    ~ModuleSnapshot();
    ModuleSnapshot(const ModuleSnapshot&) = delete;
    ModuleSnapshot& operator=(const ModuleSnapshot&) = delete;

  private:
    GearParameterRecord parameters_;
    AddedInputRecord added_;
    RunStateRecord run_;
    ToothProportionRecord proportions_;
    MathConstants math_;
    std::vector<StateRestore> subsystems_;
};

}  // namespace gear
