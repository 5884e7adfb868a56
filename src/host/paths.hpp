// Helpers shared inside the host services library: the directories of a path key, and how a
// file name is completed from a default extension. Sources: environment.cpp (paths, names and
// is_directory), option_scanner.cpp (reset_option_scanner).
#pragma once

#include <string>
#include <vector>

namespace host::detail {

// The directories of `path_key` ("DSNPath") in search order; never empty (the current
// directory when nothing else is set).
std::vector<std::string> path_directories(const char* path_key);

// The last path component of `name` (everything after the last '/').
std::string base_name(const std::string& name);

// Everything before the last '/', without it; empty when the name has no directory part. The
// directory of "/x" is "/".
std::string directory_part(const std::string& name);

bool has_directory_part(const std::string& name);

// flags 0: adds ".extension" only when the base name has no extension; flags 3 (and any other
// non-zero value): replaces the extension of the base name. A leading dot ("profile" in
// ".profile") does not start an extension. An empty default extension adds nothing.
std::string complete_name(const std::string& name, const char* default_extension, int flags);

// `dir` + "/" + `name`, or `name` alone for the current directory.
std::string join_directory(const std::string& dir, const std::string& name);

bool is_directory(const std::string& path);

// Puts the option scanner back to the start of the option text.
void reset_option_scanner();

}  // namespace host::detail
