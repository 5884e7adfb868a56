// The DXF drawing of a design file.
#pragma once

#include <string>

#include "dsn/palette.hpp"
#include "dsn/passes.hpp"
#include "dsn/survey.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

// Where a CAD program puts the end of an ARC entity: at its written angle on its circle. The
// survey for write_dxf takes it as its arc-end rule.
Point dxf_arc_end(const Arc& a, bool at_end);
void write_dxf(RecordPasses& passes, const Survey& s, Units units, TextOut& out);
std::string to_dxf(const Drawing& d, Units units = Units::inches);

}  // namespace dsn
