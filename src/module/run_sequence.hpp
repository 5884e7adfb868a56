// One run of the module: options, data file, dialog, message window, design file, gear.cfg,
// header and gear, end-of-run report, closing every stream.
#pragma once

#include <string>

namespace gear {

// The module's entry, without the export: stores the host window, runs the run sequence, and
// takes the abort path when a run is aborted. Always returns 1; no exception leaves it.
int cogmaker_entry(char** argv, void* host_window);

void run_sequence(int argc, char** argv);

// The dialog's check at Accept, before anything is saved: whether the data file it saves and the
// design file the run writes would be one and the same file (by device and inode, links and
// other spellings caught, or by folder and name when it is not there yet), so that the design
// file would replace the data file. Returns 0 when they are apart, else -1 after an "Error" box
// naming both.
[[nodiscard]] int refuse_design_file_over_data_file(const std::string& data_name,
                                                    const std::string& dsn_name);

// Opens the design file named by dsn_file (or after data_file) into run_state.dsn_stream;
// returns 0, or -1 after telling the user.
[[nodiscard]] int open_design_file();

}  // namespace gear
