// The option text of a run, as the host's option scanner splits it: the first plain word names
// the data file, every later one the design file (named after the data file when none is
// given), and -D asks for the dialog after all.
#include "module/options.hpp"

#include <string>

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"

namespace gear {

namespace {
// Module state: whether the last option text named a data file, set by read_options.
bool data_file_named = false;
[[maybe_unused]] const bool registered = register_state_reset([] { data_file_named = false; });
[[maybe_unused]] const bool saved = register_state_save(
    [] { return StateRestore([named = data_file_named] { data_file_named = named; }); });
}  // namespace

bool options_named_data_file() { return data_file_named; }

int read_options(int argc, char** argv) {
    if (argc < 2) return -1;
    host::init_host_env(argv[0]);

    bool plain_word_seen = false;
    bool design_file_named = false;
    data_file_named = false;
    int show_dialog = 0;
    bool name_refused = false;
    int option;
    while ((option = host::get_option(argc, argv, "s:i:D$")) != -1) {
        const char* text = nullptr;
        host::fetch_option_values(&run_state.option_slot, &text);
        copy_file_name(run_state.option_word, text != nullptr ? text : "");

        if (option == '$') {
            const std::string word = text != nullptr ? text : "";
            if (word.size() > static_cast<std::size_t>(file_name_size - 1)) {
                // A cut name would read or write some other file than the one named.
                host::show_error_box(host::name_too_long_text(word).c_str(), "Error");
                name_refused = true;
                if (plain_word_seen) design_file_named = true;
                plain_word_seen = true;
                continue;
            }
            if (!plain_word_seen) {
                data_file_named = true;
                copy_file_name(GearParameters.data_file, run_state.option_word);
                plain_word_seen = true;
            } else {
                copy_file_name(GearParameters.dsn_file, run_state.option_word);
                design_file_named = true;
            }
        } else if (option == 'D') {
            show_dialog = 1;
        } else {
            // The letter is text, not a format: a '%' typed as an option must come out as itself.
            std::string line = "Unknown flag ";
            line += static_cast<char>(option);
            host::message_printf("%s", line.c_str());
        }
    }
    // A data file named without a design file names the design file after it: the design file
    // of an earlier call is not this one's, and writing over it would lose that gear.
    if (data_file_named && !design_file_named) GearParameters.dsn_file[0] = '\0';
    return name_refused ? -1 : show_dialog;
}

}  // namespace gear
