// The stand-in host: loads the plug-in module, hands it the environment text and the option
// text, calls its entry once or several times while it stays loaded, and turns the end-of-run
// report of the last call into the exit status.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/front_end.hpp"
#include "host/host.hpp"

namespace {

namespace fs = std::filesystem;

// The first four statuses tell how the module's last call ended, and 0 also answers --help and
// --version. The other two are given before the module has been called at all: wrong arguments, or
// a module or entry that cannot be had. The usage text repeats these numbers, so both must change
// together.
constexpr int exit_success = 0;
constexpr int exit_failure_reported = 1;
constexpr int exit_aborted = 2;
constexpr int exit_cancelled = 3;
constexpr int exit_usage = 64;
constexpr int exit_no_module = 70;

const char* const usage_text =
    "Usage: cogmaker [HOST OPTIONS] [--] [OPTION TEXT...]\n"
    "\n"
    "Runs the cogmaker gear generator module (cogmaker.so) as the CAD host does.\n"
    "\n"
    "Host options come first. The first word that is not a host option (a file name, -D,\n"
    "any word not starting with \"--\"), or every word after \"--\", starts the option text\n"
    "handed to the module: those words joined by blanks, a word with blanks or quotes\n"
    "quoted.\n"
    "\n"
    "Host options:\n"
    "  --dsn-path DIRS  directories, separated by ':', where data, configuration and\n"
    "                   design files are looked up (design files are written to the\n"
    "                   first). Default: the DSNPath environment variable, else the\n"
    "                   current directory, then the shipped data directory\n"
    "                   <program directory>/../share/cogmaker.\n"
    "  --module PATH    the module to load (default: cogmaker.so beside the program,\n"
    "                   else <program directory>/../lib/cogmaker.so).\n"
    "  --repeat N       call the module N times while it stays loaded (default 1).\n"
    "  --stdin          call the module once for every line of standard input, each\n"
    "                   line an option text as it stands, while it stays loaded.\n"
    "  --help           show this text.\n"
    "  --version        show the version.\n"
    "\n"
    "Option text of the module:\n"
    "  DATA.gr [DESIGN.dsn]  read the gear data file and write the design file (named\n"
    "                        after the data file when not given) without the dialog.\n"
    "  -D                    show the gear dialog after all.\n"
    "  With no option text the dialog is shown.\n"
    "\n"
    "Exit status (from the last call):\n"
    "  0   the run reported success\n"
    "  1   the run reported failure\n"
    "  2   the run ended without a report after its message window was created (aborted)\n"
    "  3   the run ended without a report or message window (cancelled in the dialog)\n"
    "  64  usage error\n"
    "  70  the module could not be loaded\n";

// The console front end, noting what the run reported for the exit status.
class HostFrontEnd : public host::ConsoleFrontEnd {
  public:
    // Forgets what the call before left behind, so that exit_status() speaks for the latest call
    // alone. Without it, a report from the first of several calls would still count after a later
    // one was cancelled.
    void start_call() {
        window_created_ = false;
        reported_ = false;
        status_ = 0;
    }

    // This flag matters only when no report follows: it then tells an aborted run (2) from a
    // cancelled one (3).
    void message_window_created() override {
        window_created_ = true;
        ConsoleFrontEnd::message_window_created();
    }

    // Should one call report twice, the later status stands. The base class still gets the report,
    // so the console output is not lost by noting it here.
    void end_report(int status, const std::string& title, const std::string& file) override {
        reported_ = true;
        status_ = status;
        ConsoleFrontEnd::end_report(status, title, file);
    }

    // A report outranks the window flag. A report with status 5 gives 1, a window without a report
    // gives 2, and neither gives 3. The module's own status number is not passed on, only whether
    // it was 0.
    int exit_status() const {
        if (reported_) return status_ == 0 ? exit_success : exit_failure_reported;
        return window_created_ ? exit_aborted : exit_cancelled;
    }

  private:
    // The same values as start_call() sets, so a run in which no call was made (--stdin with empty
    // input) ends as cancelled.
    bool window_created_ = false;
    bool reported_ = false;
    int status_ = 0;
};

// What the command line asked for. main() fills in the module and the search path afterwards,
// where they were not given.
struct Settings {
    std::string dsn_path;
    // Needed because --dsn-path may be given an empty value, which must not be mistaken for an
    // absent option. The module path needs no such mark: an empty one is refused, so empty means
    // not given.
    bool dsn_path_given = false;
    std::string module;
    long repeat = 1;
    bool from_stdin = false;
    // Kept as separate words until option_text() joins them, since the quoting depends on where a
    // word begins and ends.
    std::vector<std::string> option_words;
};

// Returns the status, so that a caller can print the message and leave in one statement.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "cogmaker: %s\nTry 'cogmaker --help'.\n", what.c_str());
    return exit_usage;
}

// The link in /proc names the running executable itself, even when it was started through the
// search path or a symbolic link. Only when it cannot be read is argv0 used, taken relative to the
// current directory.
fs::path program_directory(const char* argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::absolute(argv0, error);
    return self.parent_path();
}

// The option text: the words joined by blanks. A word holding blanks, quotes or backslashes,
// or an empty word, is quoted with '"' and '\' escaped, as the option scanner reads it back.
std::string option_text(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        // Tests the text so far, not the word count. That still works after an empty first word,
        // because such a word has already added its two quotes.
        if (!text.empty()) text += ' ';
        if (!word.empty() && word.find_first_of(" \t\n\r\"\\") == std::string::npos) {
            text += word;
            continue;
        }
        // For example, the word a b"c becomes "a b\"c", and an empty word becomes "", so it is not
        // lost between the blanks.
        text += '"';
        for (const char c : word) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

bool parse_count(const std::string& text, long& count) {
    // strtol alone would take leading blanks and a sign, so anything but digits is turned away
    // first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad. A count too large for long is refused this way, and 0 by the lower
    // bound.
    errno = 0;
    char* end = nullptr;
    count = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && count >= 1;
}

// Returns -1 to go on, or the exit status.
int parse_arguments(int argc, char** argv, Settings& settings) {
    // Shared by both loops: the first stops at the first word of the option text and the second
    // collects from there. With --repeat 3 a.gr -D it stops at 3, so a.gr and -D go to the module.
    int i = 1;
    for (; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") {
            // Steps over the "--" itself, which is not part of the option text.
            ++i;
            break;
        }
        if (word.rfind("--", 0) != 0) break;  // the option text starts here

        std::string value;
        bool has_value = false;
        // Cuts at the first '=', so a value may hold further ones: --module=/a=b gives the path
        // /a=b. From here on, word is the bare option name in both spellings.
        if (const auto equals = word.find('='); equals != std::string::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            has_value = true;
        }
        const bool takes_value = word == "--dsn-path" || word == "--module" || word == "--repeat";
        if (word == "--stdin") {
            if (has_value) return usage_error("option --stdin takes no value");
            settings.from_stdin = true;
            continue;
        }
        if (word == "--help" || word == "--version") {
            if (has_value) return usage_error("option " + word + " takes no value");
            if (word == "--help") {
                std::fputs(usage_text, stdout);
            } else {
                std::printf("cogmaker %s (stand-in host)\n", COGMAKER_VERSION);
            }
            return exit_success;
        }
        if (!takes_value) return usage_error("unknown option " + word);
        if (!has_value) {
            if (i + 1 >= argc) return usage_error("option " + word + " needs a value");
            // Takes the next word whatever it looks like, even one that starts with "--", and
            // moves i past it so that it is not read as an option.
            value = argv[++i];
        }
        if (word == "--dsn-path") {
            settings.dsn_path = value;
            settings.dsn_path_given = true;
        } else if (word == "--module") {
            if (value.empty()) return usage_error("option --module needs a path");
            settings.module = value;
        } else if (!parse_count(value, settings.repeat)) {
            return usage_error("--repeat needs a whole number of at least 1, not '" + value + "'");
        }
    }
    for (; i < argc; ++i) settings.option_words.emplace_back(argv[i]);
    return -1;
}

// The module beside the program wins. When neither file exists the path beside the program is
// returned all the same, and the failed load in main() then names it.
std::string default_module(const fs::path& program_dir) {
    const fs::path beside = program_dir / "cogmaker.so";
    const fs::path installed = program_dir / ".." / COGMAKER_LIBDIR / "cogmaker.so";
    std::error_code error;
    if (!fs::exists(beside, error) && fs::exists(installed, error)) {
        return fs::weakly_canonical(installed, error).string();
    }
    return beside.string();
}

std::string default_dsn_path(const fs::path& program_dir) {
    // A variable that is set but empty is used as it stands; the default applies only when it is
    // unset.
    if (const char* from_environment = std::getenv("DSNPath")) return from_environment;
    std::error_code error;
    fs::path data = program_dir / ".." / COGMAKER_DATADIR / "cogmaker";
    const fs::path clean = fs::weakly_canonical(data, error);
    // The current directory comes first, which is also where design files are written. The path
    // with ".." still in it serves when it cannot be resolved.
    return ".:" + (error ? data : clean).string();
}

}  // namespace

// Settles the settings, loads the module, installs the front end, then makes the calls and turns
// the last one into the exit status. The module stays loaded between calls, so whatever it keeps
// in its own static data carries over from one call to the next.
int main(int argc, char** argv) {
    Settings settings;
    if (const int status = parse_arguments(argc, argv, settings); status >= 0) return status;

    const fs::path program_dir = program_directory(argv[0]);
    if (settings.module.empty()) settings.module = default_module(program_dir);
    if (!settings.dsn_path_given) settings.dsn_path = default_dsn_path(program_dir);

    // A path without a slash would make dlopen search the library path instead.
    std::string module_path = settings.module;
    if (module_path.find('/') == std::string::npos) module_path = "./" + module_path;
    // RTLD_NOW resolves the module's functions at once, so a missing symbol shows here as a load
    // error and not in the middle of a run.
    void* module = ::dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cogmaker: cannot load the module %s: %s\n", settings.module.c_str(),
                     ::dlerror());
        return exit_no_module;
    }
    using Entry = int (*)(char**, void*);
    // dlsym gives an untyped address, so nothing checks this signature: it must match the module's
    // entry exactly.
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "CogmakerMain"));
    if (entry == nullptr) {
        std::fprintf(stderr, "cogmaker: the module %s has no entry CogmakerMain\n",
                     settings.module.c_str());
        ::dlclose(module);
        return exit_no_module;
    }

    // An interrupted run leaves no temporary file behind, and ends as the signal would.
    host::remove_temporaries_on_signals();
    // Declared before the scoped object that takes it, and therefore destroyed after it.
    HostFrontEnd front_end;
    host::ScopedFrontEnd scoped(front_end);
    std::string environment = "DSNPath=" + settings.dsn_path;
    std::string options = option_text(settings.option_words);
    static int host_window = 0;  // stands for the host's main window; the module only passes it

    const auto call = [&](const std::string& option_text) {
        front_end.start_call();
        // Fresh copies each call: the module may scan the texts but they stay the host's.
        std::vector<char> environment_copy(environment.begin(), environment.end());
        // The range copied from the string has no terminating zero, which the module needs to find
        // the end.
        environment_copy.push_back('\0');
        std::vector<char> options_copy(option_text.begin(), option_text.end());
        options_copy.push_back('\0');
        // The order is fixed: environment text, option text, null pointer. The two buffers live
        // until this call returns.
        char* module_argv[] = {environment_copy.data(), options_copy.data(), nullptr};
        const int result = entry(module_argv, &host_window);
        // 1 is the expected return value. Another one is only mentioned on stderr; the exit status
        // still comes from the front end.
        if (result != 1) std::fprintf(stderr, "cogmaker: the module returned %d\n", result);
    };
    if (settings.from_stdin) {
        if (!settings.option_words.empty()) {
            ::dlclose(module);
            return usage_error("--stdin takes the option texts from standard input only");
        }
        std::string line;
        // c is an int so that EOF stays distinct from the byte 255. An empty line is also a call,
        // with an empty option text.
        for (int c = std::getchar(); c != EOF; c = std::getchar()) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            // Lines that end in carriage return and newline lose both.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            call(line);
            line.clear();
        }
        // A last line without a newline still gets its call.
        if (!line.empty()) call(line);
    } else {
        for (long n = 0; n < settings.repeat; ++n) call(options);
    }
    const int status = front_end.exit_status();
    std::fflush(stdout);
    ::dlclose(module);
    return status;
}
