// The PNG preview: the drawing fitted to a picture on white, filled where the outline is closed
// and stroked where it is not. Built only where cairo is found.
#pragma once

#include <cstdio>
#include <string>

#include "dsn/outline.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// Writes a picture whose longer side is `size` pixels to `out`. Returns an empty string, or
// what went wrong (the system's reason when the stream could not be written).
std::string write_png(const Drawing& d, const Outline& o, std::FILE* out, int size);

}  // namespace dsn
