// Numbers in dialog fields are shown and read with a '.' whatever locale the host process runs
// in: printf-style formatting and strtod in the C locale.
#pragma once

#include <string>

namespace dialog {

// printf-style formatting in the C locale, built in full whatever its length.
std::string format_c(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the C locale.
double strtod_c(const char* text, char** end);

}  // namespace dialog
