// The design file as JSON lines.
#pragma once

#include <string>

#include "dsn/reader.hpp"

namespace dsn {

// The drawing as JSON lines: the header first (kind "header"), then one object per record in
// file order with its kind ("layer_name", "point", "line", "arc", "spline"), its header bytes
// and its fields; points as [x, y, z]; every double reads back to the same bits.
std::string json_header_line(const Header& h);
std::string json_record_line(const Record& r);
std::string to_json_lines(const Drawing& d);

}  // namespace dsn
