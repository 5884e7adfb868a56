// The file-name library of the dialog: the file-name prompt, whether a text names a file, and
// the check of the two names before Accept goes on.
#include <cstring>
#include <string>

#include "base/file_name.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"
#include "host/paths.hpp"

namespace host {
namespace {

constexpr std::size_t max_name_length = base::max_file_name_length;

// The directory a name is written to: its own directory part, else the first of the path.
std::string write_directory(const std::string& name, const char* path_key) {
    if (detail::has_directory_part(name)) return detail::directory_part(name);
    return detail::path_directories(path_key).front();
}

// Tells the user why a name cannot be used; returns non-zero then.
int check_name(const std::string& name, const char* path_key) {
    if (name.size() > max_name_length) {
        show_error_box(name_too_long_text(name).c_str(), "Error");
        return 1;
    }
    const std::string dir = write_directory(name, path_key);
    if (!detail::is_directory(dir)) {
        show_error_box(
            ("The directory \"" + dir + "\" of the file \"" + name + "\" does not exist.").c_str(),
            "Error");
        return 1;
    }
    return 0;
}

}  // namespace

int prompt_file_name(const char* path_key, const char* filter, char* name, int name_size, int mode,
                     int /*value*/, void* /*parent_window*/) {
    if (name == nullptr || name_size <= 0) return 1;
    FilePrompt prompt;
    prompt.path_key = path_key != nullptr ? path_key : "";
    prompt.mode = mode;
    if (filter != nullptr) {
        // Texts one after the other, each with its terminator, the list ended by an empty one.
        for (const char* text = filter; *text != '\0'; text += std::strlen(text) + 1) {
            prompt.filter.emplace_back(text);
        }
    }
    prompt.initial_name.assign(name, strnlen(name, static_cast<std::size_t>(name_size)));

    const std::optional<std::string> answer = front_end().prompt_file(prompt);
    if (!answer || !file_name_given(*answer)) return 1;
    if (answer->size() > static_cast<std::size_t>(name_size) - 1) {
        // A cut name would open or overwrite some other file than the one chosen.
        show_error_box(name_too_long_text(*answer).c_str(), "Error");
        return 1;
    }
    std::memcpy(name, answer->data(), answer->size());
    name[answer->size()] = '\0';
    return 0;
}

int file_name_given(const std::string& name) {
    return name.find_first_not_of(" \t") != std::string::npos ? 1 : 0;
}

int set_output_file(std::string& data_file, const char* path_key, std::string& dsn_file,
                    const char* default_extension) {
    if (file_name_given(data_file) && check_name(data_file, path_key) != 0) return 1;
    // The design file is named by its own field, else after the data file.
    std::string design;
    if (file_name_given(dsn_file)) {
        design = detail::complete_name(dsn_file, default_extension, 0);
    } else if (file_name_given(data_file)) {
        design = detail::complete_name(data_file, default_extension, 3);
    }
    if (!design.empty() && check_name(design, path_key) != 0) return 1;
    return 0;
}

}  // namespace host
