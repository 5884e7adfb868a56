// The limit of the file and path names that the system holds in 100-byte buffers, for the
// module's records and the host's file services alike.
#pragma once

#include <cstddef>

namespace base {

// At most 99 characters and the terminator.
inline constexpr int file_name_size = 100;
inline constexpr std::size_t max_file_name_length = file_name_size - 1;

}  // namespace base
