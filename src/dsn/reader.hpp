// The design-file reader: decodes the bytes of a *.dsn file into a header and records, checking
// every field on the way, and reports the first fault with its byte offset. RecordReader reads
// record by record from a stream, holding one record at a time; parse and read_file load a whole
// drawing, for small files and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Where the bytes of a design file come from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `n` bytes into `to`; fewer only at the end of the input. Throws
    // std::system_error when the input cannot be read.
    virtual std::size_t read(std::uint8_t* to, std::size_t n) = 0;
};

// Bytes in memory.
class SpanSource : public ByteSource {
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::uint8_t* to, std::size_t n) override;

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A stdio stream (a file, a pipe, a device), named for the errors. Every byte read is also
// written to `copy` when one is given, so that an input that cannot be read twice can be read
// again from the copy.
class FileSource : public ByteSource {
  public:
    FileSource(std::FILE* in, std::string name, std::FILE* copy = nullptr)
        : in_(in), name_(std::move(name)), copy_(copy) {}
    std::size_t read(std::uint8_t* to, std::size_t n) override;

  private:
    std::FILE* in_;
    std::string name_;
    std::FILE* copy_;
};

// Reads a design file record by record. The constructor reads the header's bytes alone (the
// magic first), so an input that is no design file is refused before anything more is read;
// each record is then read when it is asked for. Memory holds one record and a read buffer,
// whatever the size of the file.
class RecordReader {
  public:
    // Reads and checks the header. Throws FormatError or std::system_error.
    explicit RecordReader(ByteSource& source);

    const Header& header() const { return header_; }

    // Reads the next record into `record`, reusing its storage (a spline's nodes). Returns
    // false at the end of the file. Throws FormatError or std::system_error.
    bool next(Record& record);

    // The number of records read so far; the index of the next one.
    std::size_t count() const { return count_; }

  private:
    // Makes `n` bytes from the current position available in the buffer, or as many as the
    // input has left; returns how many are there.
    std::size_t fill(std::size_t n);

    ByteSource& source_;
    Header header_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // the unread bytes in buffer_
    std::size_t base_ = 0;             // the file offset of buffer_[0]
    bool at_eof_ = false;
    std::size_t count_ = 0;
    std::vector<Node> spare_nodes_;
};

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
