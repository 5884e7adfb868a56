// printf-style formatting into a string of the full length, however long the result.
#pragma once

#include <cstdarg>
#include <string>

namespace base {

// Formats `format` with `args` in the calling thread's locale; the whole text, never cut off.
// An empty text for a null format or a formatting error. `args` is consumed.
std::string format_v(const char* format, std::va_list args);

}  // namespace base
