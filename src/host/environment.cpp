// The host environment: the "KEY=VALUE" lines of the environment text, DSNPath and the other
// path keys, and the file-name helpers that follow them.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/paths.hpp"

namespace host {
namespace {

struct Environment {
    bool initialised = false;
    std::map<std::string, std::string> entries;  // from the environment text
    std::string dsn_path;                        // joined with ':', as found
};

// Built at the first call, so it is ready even for code that runs during static initialisation.
Environment& environment() {
    static Environment env;
    return env;
}

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Empty and blank pieces are dropped: "a: :b" gives a and b. When no colon is left, end becomes
// the list size and start passes it, which ends the loop.
std::vector<std::string> split_path_list(const std::string& list) {
    std::vector<std::string> dirs;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = trim(list.substr(start, end - start));
        if (!dir.empty()) dirs.push_back(dir);
        start = end + 1;
    }
    return dirs;
}

// The raw value of a path key: the environment text first, then the process environment.
bool path_value(const char* key, std::string& value) {
    Environment& env = environment();
    // A null or empty key stands for DSNPath.
    const std::string name = key != nullptr && *key != '\0' ? key : "DSNPath";
    // An entry in the environment text hides the process variable even when its value is empty.
    if (auto it = env.entries.find(name); it != env.entries.end()) {
        value = it->second;
        return true;
    }
    if (const char* from_process = std::getenv(name.c_str())) {
        value = from_process;
        return true;
    }
    return false;
}

// Lets the queries work before any explicit init_host_env; with a null text, only the process
// environment supplies values.
void ensure_initialised() {
    if (!environment().initialised) init_host_env(nullptr);
}

}  // namespace

// Each call starts afresh: entries of an earlier text are dropped, and the joined path is computed
// again from the new ones.
void init_host_env(const char* environment_text) {
    Environment& env = environment();
    env.entries.clear();
    if (environment_text != nullptr) {
        const std::string text = environment_text;
        std::string::size_type start = 0;
        while (start < text.size()) {
            auto end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = trim(line.substr(0, equals));
            if (key.empty()) continue;
            // The split is at the first equals sign, so "A=b=c" gives key A and value "b=c". The
            // key is trimmed, but the value keeps its blanks and loses only a final carriage
            // return. A repeated key takes its last value.
            std::string value = line.substr(equals + 1);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            env.entries[key] = value;
        }
    }
    // Must be set before path_directories is called below: that function calls ensure_initialised,
    // which would otherwise enter init_host_env again without end.
    env.initialised = true;

    std::string joined;
    for (const std::string& dir : detail::path_directories("DSNPath")) {
        if (!joined.empty()) joined += ':';
        joined += dir;
    }
    env.dsn_path = joined;
    detail::reset_option_scanner();
    detail::forget_files_read();  // a new run: no file read yet
}

// The reference is to the shared state, so its text changes with the next init_host_env; copy it
// to keep it across runs.
const std::string& dsn_path() {
    ensure_initialised();
    return environment().dsn_path;
}

namespace detail {

// The result always has at least one directory: a key that is unset, empty or made of colons and
// blanks alone yields the current directory.
std::vector<std::string> path_directories(const char* path_key) {
    ensure_initialised();
    std::string value;
    std::vector<std::string> dirs;
    if (path_value(path_key, value)) dirs = split_path_list(value);
    if (dirs.empty()) dirs.push_back(".");
    return dirs;
}

std::string base_name(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Gives an empty string for a bare name, and "/" for a name directly under the root, where cutting
// at the slash would leave nothing.
std::string directory_part(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

bool has_directory_part(const std::string& name) { return name.find('/') != std::string::npos; }

// With flags 0 the default extension is added only where none is present; with other flags it
// replaces the present one. For the extension "dsn", "gear.old" stays "gear.old" in the first case
// and becomes "gear.dsn" in the second. An empty default then strips the extension.
std::string complete_name(const std::string& name, const char* default_extension, int flags) {
    const std::string extension = default_extension != nullptr ? default_extension : "";
    // Dots are compared with the start of the base name so that one in a directory does not count:
    // in "a.b/gear" the dot is at 1 and the base starts at 4, so there is no extension.
    const auto base_start = name.size() - base_name(name).size();
    auto dot = name.rfind('.');
    // A dot at the very start of the base name belongs to the name, not to an extension.
    const bool has_extension = dot != std::string::npos && dot > base_start;
    if (flags == 0) {
        if (has_extension || extension.empty()) return name;
        return name + "." + extension;
    }
    std::string stem = has_extension ? name.substr(0, dot) : name;
    return extension.empty() ? stem : stem + "." + extension;
}

std::string join_directory(const std::string& dir, const std::string& name) {
    // The current directory adds no "./" prefix, so the name stays as it was given.
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined gives false.
bool is_directory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace detail
}  // namespace host
