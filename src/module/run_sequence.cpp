// The stages of a run in their one order, which the run sequence of a call and the gear
// dialog's preview both go through; the design-file opener; and the entry's abort frame: a run
// aborted deep inside (gear.cfg cannot be opened) unwinds to cogmaker_entry, which closes every
// stream and says "Translation Aborted".
#include "module/run_sequence.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "base/c_locale.hpp"
#include "gear/abort.hpp"
#include "gear/config/configuration.hpp"
#include "gear/data_file.hpp"
#include "gear/gear_inputs.hpp"
#include "gear/parameter_checks.hpp"
#include "gear/records.hpp"
#include "gear/tooth/generated_root.hpp"
#include "gear/tooth/ring.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"
#include "module/gear_dialog.hpp"
#include "module/options.hpp"

namespace gear {

namespace {

constexpr const char* program_title =
    "COGMAKER - Generate a DSN File with the specified gear parameters.";
constexpr const char* program_notice = "Involute spur gears with tooth proportions from gear.cfg.";
constexpr const char* operation_title = "Gear generation";

void report_write_error(int error) {
    host::message_printf("Unable to write the design file %s: %s", GearParameters.dsn_file,
                         std::strerror(error));
}

// Tells the user that the design file would replace a file this run reads; nothing is written.
void refuse_design_over_input(const std::string& input) {
    const std::string text = "The design file \"" + std::string(GearParameters.dsn_file) +
                             "\" is the same file as \"" + input +
                             "\", which this run reads; it is left as it was. Choose another "
                             "name for the design file.";
    host::show_error_box(text.c_str(), "File Open Error");
}

// Every run looks gear.cfg up along DSNPath: a design file of that name (or written through a
// link to one) would stand in for the tooth proportions in every later run there. Returns true
// after refusing it; the same file as the gear.cfg this run reads is told as such.
bool refuse_configuration_name(std::FILE* stream, const char* opened) {
    const auto named = [](const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos,
                            "gear.cfg") == 0;
    };
    if (!named(opened) && !named(host::host_file_written(stream))) return false;
    if (host::host_file_replaces_lookup(stream, "gear.cfg", "DSNPath")) {
        refuse_design_over_input("gear.cfg");
        return true;
    }
    const std::string text = "The design file \"" + std::string(opened) +
                             "\" would be written as gear.cfg, the name of the tooth proportions "
                             "that every run looks up; nothing is written. Choose another name "
                             "for the design file.";
    host::show_error_box(text.c_str(), "File Open Error");
    return true;
}

// Ends the design file of a run: keeps it when everything was written, else throws away what
// was written so that the user's previous file (if any) stays as it was. Returns the status.
int finish_design_file(int status) {
    std::FILE* stream = run_state.dsn_stream;
    run_state.dsn_stream = nullptr;
    if (stream == nullptr) return status;
    if (status != 0) {
        host::discard_host_file(stream);
        return status;
    }
    // gear.cfg is read after the design file is opened: the last look before the file is put in
    // place.
    if (const std::string input = host::host_file_read_as(stream); !input.empty()) {
        host::discard_host_file(stream);
        refuse_design_over_input(input);
        return -1;
    }
    if (host::close_host_file(stream) != 0) {
        report_write_error(errno);
        return -1;
    }
    return 0;
}

}  // namespace

int refuse_design_file_over_data_file(const std::string& data_name, const std::string& dsn_name) {
    // The names as Accept writes them: the data file under its own name, else after the design
    // file; the design file under its own name, else after the data file.
    const bool data_given = host::file_name_given(data_name) != 0;
    const bool dsn_given = host::file_name_given(dsn_name) != 0;
    const host::FileToWrite data =
        data_given ? host::host_file_to_write(data_name.c_str(), "DSNPath", "gr", 0)
                   : host::host_file_to_write(dsn_name.c_str(), "DSNPath", "gr", 3);
    const host::FileToWrite design =
        dsn_given ? host::host_file_to_write(dsn_name.c_str(), "DSNPath", "dsn", 0)
                  : host::host_file_to_write(data_name.c_str(), "DSNPath", "dsn", 3);
    if (!host::host_files_to_write_collide(data, design)) return 0;
    // Saved first, the data file would be replaced by the design file at once.
    const std::string text = "The design file \"" + design.name +
                             "\" is the same file as the data file \"" + data.name +
                             "\"; nothing is written. Choose another name for the design file.";
    host::show_error_box(text.c_str(), "Error");
    return -1;
}

int open_design_file() {
    char name[file_name_size];
    char opened[file_name_size] = {};
    int flags = 0;
    if (GearParameters.dsn_file[0] == '\0') {
        copy_file_name(name, GearParameters.data_file);
        flags = 3;
    } else {
        copy_file_name(name, GearParameters.dsn_file);
    }
    if (host::open_host_file(&run_state.dsn_stream, opened, name, "DSNPath", "dsn", "wb", flags) !=
        0) {
        run_state.dsn_stream = nullptr;
        // The design file's own name, completed with its extension (a name taken after the data
        // file would name the data file); the name asked for when the completed one did not fit,
        // whose reason then tells the completed name in full.
        const bool fits = opened[0] != '\0' && std::strlen(opened) < file_name_size - 1;
        host::report_host_file_error(fits ? opened : name);
        return -1;
    }
    copy_file_name(GearParameters.dsn_file, opened);
    // The data file this run read (or anything else it read) is never written over.
    if (const std::string input = host::host_file_read_as(run_state.dsn_stream); !input.empty()) {
        host::discard_host_file(run_state.dsn_stream);
        run_state.dsn_stream = nullptr;
        refuse_design_over_input(input);
        return -1;
    }
    if (refuse_configuration_name(run_state.dsn_stream, opened)) {
        host::discard_host_file(run_state.dsn_stream);
        run_state.dsn_stream = nullptr;
        return -1;
    }
    return 0;
}

namespace {

using Kind = RunPass::Kind;

// The run's inputs: the host environment and the math constants, then the values from the
// option text, the data file and the dialog. Returns the status, or run_cancelled.
int take_run_inputs(const RunPass& pass) {
    host::init_host_env(pass.argv[0]);
    set_math_constants();
    // The configuration step, of the run and of the dialog's preview, corrects the base fillet
    // to what the tooth space takes, which the tooth geometry works out.
    set_base_fillet_fit(fitting_base_fillet_radius);
    set_cutter_tip_fit(correct_cutter_tip_radius);

    int show_dialog = 1;
    bool data_file_named = false;
    if (pass.argv[1][0] != '\0') {
        show_dialog = read_options(pass.argc, pass.argv);
        data_file_named = options_named_data_file();
    }
    // A name the options could not hold has been refused; the run makes nothing.
    int status = show_dialog == -1 ? -1 : 0;

    if (status == 0 && GearParameters.data_file[0] != '\0' && read_gear_data_file() != 0) {
        // The name as given, and the one looked for when the extension made it another.
        std::string text = "Cannot read data file " + std::string(GearParameters.data_file);
        if (!data_file_tried().empty()) text += " (looked for " + data_file_tried() + ")";
        text += ": " + data_file_error();
        host::show_error_box(text.c_str(), "Error");
        // A data file the host named must be read: a gear from other values would be reported
        // as the one asked for. One left from an earlier run only fills the dialog.
        if (data_file_named || show_dialog != 1) status = -1;
    }

    if (status == 0 && show_dialog == 1 &&
        run_gear_dialog(run_state.host_window) == dialog_cancelled) {
        return run_cancelled;
    }
    return status;
}

// The preview's inputs: its values, copied as Accept copies them.
void take_preview_inputs(const RunPass& pass) {
    set_math_constants();
    copy_gear_inputs(*pass.values, *pass.added, GearParameters, AddedInputs);
}

void show_banner() {
    host::create_message_window();
    host::notice_printf("%s %s\n%s \n", program_title, program_version, program_notice);
}

// The run's design file in the user's name; the preview's stream, which the preview has made.
int open_design(const RunPass& pass) {
    if (pass.kind == Kind::run) return open_design_file();
    if (pass.design == nullptr) {
        host::show_error_box("There is no memory to draw the gear in.", "Error");
        return -1;
    }
    run_state.dsn_stream = pass.design;
    return 0;
}

// The run's values may come from a data file and meet the dialog's rules here. The preview's
// have passed the dialog's fields, which apply those rules, and meet Accept's check of the pitch
// (a colour without an item chosen, which Accept passes on, is drawn).
int check_values(const RunPass& pass) {
    if (pass.kind == Kind::run) return check_gear_parameters();
    // A pitch equal to the tolerance passes.
    if (GearParameters.diametral_pitch < math.tolerance) {
        host::show_error_box(pitch_refusal_text(GearParameters.diametral_pitch).c_str(), "Error");
        return -1;
    }
    return 0;
}

// The header and the gear. A design file that could not be written in full fails the run,
// which says why; the preview's stream in memory has no file name to tell.
int write_gear(const RunPass& pass) {
    // A shifted gear says its shift in the header's first text, in the data file's words, so
    // that a tool placing it beside a rack can read it; any other gear's texts stay empty.
    const std::string shift_text =
        AddedInputs.profile_shift != 0.0
            ? base::format_c("Profile_shift %.6f", AddedInputs.profile_shift)
            : std::string();
    const bool written = host::write_design_header(shift_text.c_str(), "", "Cogmaker",
                                                   program_version, run_state.dsn_stream) == 0 &&
                         generate_gear() == 0 && !std::ferror(run_state.dsn_stream);
    if (!written) {
        if (pass.kind == Kind::run) report_write_error(errno);
        return -1;
    }
    return 0;
}

// The run's design file is kept or thrown away; the preview's stream stays the preview's, which
// reads back what was written.
int finish_design(const RunPass& pass, int status) {
    if (pass.kind == Kind::run) return finish_design_file(status);
    run_state.dsn_stream = nullptr;
    return status;
}

// The run's end: the report names the design file actually opened.
void report_end_of_run(int status) {
    host::post_end_message(status, operation_title, GearParameters.dsn_file);
    host::close_host_files();
}

}  // namespace

int run_pipeline(const RunPass& pass) {
    int status = 0;
    if (pass.kind == Kind::run) {
        status = take_run_inputs(pass);
        if (status == run_cancelled) return status;
        show_banner();
    } else {
        take_preview_inputs(pass);
    }

    if (status == 0) status = open_design(pass);
    if (status == 0) status = check_values(pass);
    if (status == 0) status = read_configuration();
    if (status == 0) status = validate_tooth_geometry();
    // The notes before a part is written: mates that cut into a radial foot, a ring's pinions.
    if (status == 0) warn_of_part_limits();
    if (status == 0) status = write_gear(pass);
    status = finish_design(pass, status);

    if (pass.kind == Kind::run) report_end_of_run(status);
    return status;
}

void run_sequence(int argc, char** argv) {
    [[maybe_unused]] const int status = run_pipeline(RunPass::of_run(argc, argv));
}

int cogmaker_entry(char** argv, void* host_window) {
    // The host always hands over two texts; a missing one is taken as empty rather than read.
    static char empty_text[] = "";
    char* texts[2] = {empty_text, empty_text};
    if (argv != nullptr) {
        if (argv[0] != nullptr) texts[0] = argv[0];
        if (argv[1] != nullptr) texts[1] = argv[1];
    }

    run_state.host_window = host_window;
    try {
        run_sequence(2, texts);
    } catch (const RunAborted&) {
        run_state.dsn_stream = nullptr;
        host::close_host_files();
        host::message_printf("Translation Aborted");
    } catch (const host::DisplayLost& lost) {
        // A box or the dialog went with the display before the user saw it: the run cannot go
        // on as if the user had, so it fails, keeping nothing of its unfinished files.
        try {
            run_state.dsn_stream = nullptr;
            host::close_host_files();
            host::message_printf("Gear generation stopped: %s", lost.what());
            host::post_end_message(-1, operation_title, GearParameters.dsn_file);
        } catch (...) {
        }
    } catch (...) {
        // Nothing may unwind into the host. What went wrong is said, and the run is reported as
        // failed so the host never takes it for a success.
        std::string what = "unknown error";
        try {
            throw;
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        try {
            run_state.dsn_stream = nullptr;
            host::close_host_files();
            host::message_printf("Gear generation stopped on an internal error: %s", what.c_str());
            host::post_end_message(-1, operation_title, GearParameters.dsn_file);
        } catch (...) {
        }
    }
    try {
        end_run_windows();
    } catch (...) {
    }
    return 1;
}

}  // namespace gear
