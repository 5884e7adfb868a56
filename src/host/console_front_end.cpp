// The console front end of the stand-in host: message-window lines, the banner and the boxes
// on stderr, the end-of-run report on stdout, file-name prompts read from a terminal.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/front_end.hpp"
#include "host/paths.hpp"

namespace host {
namespace {

// The filter is a flat list of pairs, a description and then its pattern: {"Designs", "*.dsn"} in
// mode 1 gives "File to open (Designs *.dsn), empty to cancel: ". The initial name is only
// displayed; an empty answer cancels and does not select it.
std::string prompt_title(const FilePrompt& prompt) {
    std::string title = prompt.mode == 1 ? "File to open" : "File to save";
    std::string patterns;
    // Written as i + 1 < size so that an empty filter does not wrap around and an unpaired last
    // entry is ignored.
    for (std::size_t i = 0; i + 1 < prompt.filter.size(); i += 2) {
        if (!patterns.empty()) patterns += ", ";
        patterns += prompt.filter[i] + " " + prompt.filter[i + 1];
    }
    if (!patterns.empty()) title += " (" + patterns + ")";
    if (!prompt.initial_name.empty()) title += " [" + prompt.initial_name + "]";
    return title + ", empty to cancel: ";
}

// A name to open exists as typed, or (without a directory part) in a directory of the path.
bool exists_for_opening(const std::string& name, const std::string& path_key) {
    if (::access(name.c_str(), F_OK) == 0) return true;
    // A name with a slash says where it is, so the path is not searched for it.
    if (detail::has_directory_part(name)) return false;
    for (const std::string& dir : detail::path_directories(path_key.c_str())) {
        if (::access(detail::join_directory(dir, name).c_str(), F_OK) == 0) return true;
    }
    return false;
}

}  // namespace

void ConsoleFrontEnd::message_window_created() {}

void ConsoleFrontEnd::message_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void ConsoleFrontEnd::notice_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void ConsoleFrontEnd::box(BoxKind, const std::string& caption, const std::string& text) {
    // Report text still buffered for stdout goes out first, so that the two streams keep their
    // order on a shared terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void ConsoleFrontEnd::end_report(int status, const std::string& title, const std::string& file) {
    const std::string what = title.empty() ? "Run" : title;
    if (status == 0) {
        std::fprintf(stdout, "%s succeeded: %s\n", what.c_str(), file.c_str());
    } else if (file.empty()) {
        std::fprintf(stdout, "%s failed\n", what.c_str());
    } else {
        std::fprintf(stdout, "%s failed: %s\n", what.c_str(), file.c_str());
    }
    std::fflush(stdout);
}

void ConsoleFrontEnd::host_window_enabled() {}

void ConsoleFrontEnd::file_opened(const std::string&, const std::string&, int) {}

std::optional<std::string> ConsoleFrontEnd::prompt_file(const FilePrompt& prompt) {
    // Without a terminal nobody can answer: the prompt counts as cancelled at once, and a batch
    // run does not consume its piped input.
    if (::isatty(STDIN_FILENO) == 0) return std::nullopt;
    for (;;) {
        std::fprintf(stderr, "%s", prompt_title(prompt).c_str());
        std::fflush(stderr);
        std::string line;
        // End of input cancels, which also keeps the loop from asking forever.
        if (!std::getline(std::cin, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
        // Only a name to open is checked and asked for again; a name to save is returned untested.
        // The result is the line as typed, with any blanks around it, not the path at which the
        // search found the file.
        if (prompt.mode != 1 || exists_for_opening(line, prompt.path_key)) return line;
        std::fprintf(stderr, "No such file: %s\n", line.c_str());
    }
}

}  // namespace host
