// The design file as JSON lines.
#pragma once

#include <string>

#include "dsn/reader.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

// The drawing as JSON lines: the header first (kind "header"), then one object per record in
// file order with its kind ("layer_name", "point", "line", "arc", "spline"), its header bytes
// and its fields; points as [x, y, z]; every double reads back to the same bits.
void put_json_header_line(TextOut& out, const Header& h);
void put_json_record_line(TextOut& out, const Record& r);
std::string json_header_line(const Header& h);
std::string json_record_line(const Record& r);
std::string to_json_lines(const Drawing& d);

// Writes the JSON lines of a design file read record by record from `reader`, the records
// formatted on worker threads when there are many. When reading fails, the lines of the records
// read before are written, and the error is passed on.
void write_json_lines(RecordReader& reader, TextOut& out);

}  // namespace dsn
