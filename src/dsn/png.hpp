// The PNG preview: the drawing fitted to a picture on white, filled where the outline is closed
// and stroked where it is not. Built only where cairo is found.
#pragma once

#include <string>

#include "dsn/outline.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// Writes a picture whose longer side is `size` pixels to `path`. Returns an empty string, or
// what went wrong.
std::string write_png(const Drawing& d, const Outline& o, const std::string& path, int size);

}  // namespace dsn
