// The design-file reader: decodes the bytes of a *.dsn file into a header and a list of records,
// checking every field on the way, and reports the first fault with its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace dsn {

struct Point {
    double x = 0, y = 0, z = 0;
};

struct Header {
    std::uint16_t version = 0;
    std::uint16_t length = 0;  // header length in bytes; the first record starts there
    std::string producer, producer_version, text1, text2;
};

struct Line {
    Point start, end;
};

// Sweeps `angle` radians counter-clockwise about `normal` from center + radius * begin_vector.
struct Arc {
    Point center, normal, begin_vector;
    double angle = 0, radius = 0;
};

struct Node {
    Point point, tangent;
    double h = 0;
};

struct Spline {
    std::int16_t spline_type = 0;
    double start_parameter = 0, end_parameter = 0;
    std::vector<Node> nodes;
};

struct LayerName {
    std::string name;  // up to the first zero byte of the 34-byte field
};

// Record type codes.
enum RecordType : std::uint8_t {
    point_record = 1,
    line_record = 2,
    arc_record = 3,
    spline_record = 4,
    layer_name_record = 6,
};

struct Record {
    std::uint8_t type = 0, flags = 0, layer = 0, color = 0;
    std::uint32_t extra = 0;
    std::size_t offset = 0;  // where the record starts in the file
    std::variant<Point, Line, Arc, Spline, LayerName> body;
};

struct Drawing {
    Header header;
    std::vector<Record> records;
};

// A fault in the bytes of a design file: where it was found and what is wrong. what() reads
// "offset N: reason".
class FormatError : public std::runtime_error {
  public:
    FormatError(std::size_t offset, const std::string& what);
    std::size_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }

  private:
    std::size_t offset_;
    std::string reason_;
};

// The magic at the start of every design file.
inline constexpr std::uint8_t magic[8] = {0x43, 0x4D, 0x4B, 0x44, 0x53, 0x4E, 0x1A, 0x0A};
inline constexpr std::uint16_t format_version = 1;
inline constexpr std::int16_t cubic_hermite_spline = 1;

// Decodes a whole design file. Throws FormatError with the offset and the reason on any fault:
// bad magic, unknown version, a header length that does not hold the texts, an unknown record
// type, a record cut short, a spline of an unknown kind or with fewer than two nodes, a number
// that is not finite, an arc whose normal or begin vector is not a unit vector or whose radius or
// sweep is out of range.
Drawing parse(std::span<const std::uint8_t> bytes);

// Reads and decodes the file at `path`. Throws FormatError, or std::system_error when the file
// cannot be read.
Drawing read_file(const std::string& path);

// "point", "line", "arc", "spline", "layer name"; "unknown" for any other code.
const char* record_type_name(std::uint8_t type);

}  // namespace dsn
