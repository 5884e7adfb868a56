// One run of the module: options, data file, dialog, message window, design file, gear.cfg,
// header and gear, end-of-run report, closing every stream.
#pragma once

namespace gear {

// The module's entry, without the export: stores the host window, runs the run sequence, and
// takes the abort path when a run is aborted. Always returns 1; no exception leaves it.
int cogmaker_entry(char** argv, void* host_window);

void run_sequence(int argc, char** argv);

// Opens the design file named by dsn_file (or after data_file) into run_state.dsn_stream;
// returns 0, or -1 after telling the user.
[[nodiscard]] int open_design_file();

}  // namespace gear
