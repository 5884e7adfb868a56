// The PNG preview: the drawing fitted to a picture on white, filled where the outline is closed
// and stroked where it is not. Built only where cairo is found.
#pragma once

#include <cstdio>
#include <string>

#include "dsn/palette.hpp"
#include "dsn/passes.hpp"
#include "dsn/survey.hpp"

namespace dsn {

// Writes a picture whose longer side is `size` pixels to `out`, reading the file once more.
// The picture records its resolution (a PNG pHYs chunk), so that it prints in true size with
// the drawing's lengths in `units`. The survey's outline is let go of on the way, but for what
// a picture needs. Returns an empty string, or what went wrong (the system's reason when the
// stream could not be written). Throws TooLarge for a drawing too large for finite numbers.
std::string write_png(RecordPasses& passes, Survey& s, int size, Units units, std::FILE* out);

}  // namespace dsn
