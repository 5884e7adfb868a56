// One run of the module: options, data file, dialog, message window, design file, gear.cfg,
// header and gear, end-of-run report, closing every stream. The gear dialog's preview goes
// through the same stages into a stream in memory.
#pragma once

#include <cstdio>
#include <string>

#include "gear/records.hpp"

namespace gear {

// The module's version, as the banner and the design file's header give it.
inline constexpr const char* program_version = "Version 4.00";

// The module's entry, without the export: stores the host window, runs the run sequence, and
// takes the abort path when a run is aborted. Always returns 1; no exception leaves it.
int cogmaker_entry(char** argv, void* host_window);

// One call's run: run_pipeline for the call's argument vector.
void run_sequence(int argc, char** argv);

// One pass through the stages of a run: the module's run of a call, or the gear dialog's preview
// of the gear that the run would make from the fields as they stand.
struct RunPass {
    enum class Kind { run, preview };
    Kind kind = Kind::run;
    // The run's: the argument vector of the call (environment text, option text).
    int argc = 0;
    char** argv = nullptr;
    // The preview's: the values as Accept would copy them into GearParameters and AddedInputs,
    // and the stream that the design file is written to (null when none could be made).
    const GearParameterRecord* values = nullptr;
    const AddedInputRecord* added = nullptr;
    std::FILE* design = nullptr;

    static RunPass of_run(int argc, char** argv) { return {Kind::run, argc, argv}; }
    static RunPass of_preview(const GearParameterRecord& values, const AddedInputRecord& added,
                              std::FILE* design) {
        return {Kind::preview, 0, nullptr, &values, &added, design};
    }
};

// What run_pipeline returns when the user cancelled the dialog: the run ended at once.
inline constexpr int run_cancelled = 1;

// The stages of a run, in order, and which pass goes through each (both, unless named):
//   inputs         the run: the host environment, the option text, the data file it names, the
//                  dialog; the preview: the values it is given
//   banner         the run: the message window and the banner
//   design file    the run: opened in the user's name; the preview: its stream
//   checks         the run: the dialog's rules for every value; the preview, whose values have
//                  passed the dialog's fields: Accept's check of the pitch
//   configuration  the tooth proportions from gear.cfg, with their corrections
//   tooth checks   whether the proportions make a tooth at all
//   warnings       what the user should know of the gear made
//   header, gear   the design file's header and the gear's records
//   finish         the run: the design file kept or thrown away; the preview: its stream let go
//   report         the run: the end-of-run report and every stream closed
// A stage that fails tells the user why (the preview's user sees it among its notes) and skips
// the stages up to the finish. Returns the status, 0 or -1, or run_cancelled. A run whose
// gear.cfg cannot be opened is aborted (gear/abort.hpp) in the configuration stage.
[[nodiscard]] int run_pipeline(const RunPass& pass);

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
