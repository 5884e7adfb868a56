// Where a completed file name is looked for: a name with a folder is taken as it stands; a bare
// name is read from the first DSNPath folder that holds it as a readable plain file, and written
// to the first DSNPath folder.
#pragma once

#include <string>

namespace host::detail {

// The file to read for `name`. Along the path, what is not a readable plain file (a folder, a
// file that cannot be read, a device) is passed over for the next folder. Returns true with
// `path` set, or false with errno and `reason`: "No such file or directory" when nothing of the
// name is there, else what was passed over and why.
bool find_file_to_read(const std::string& name, const char* path_key, std::string& path,
                       std::string& reason);

// The file to write for `name`.
std::string file_to_write(const std::string& name, const char* path_key);

}  // namespace host::detail
