// Decoding of design files: a bounds-checked little-endian cursor over the bytes, the header, and
// one decoder per record type. Every read is checked before it is made, so no input can make the
// reader step outside the buffer.
#include "dsn/reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace dsn {

namespace {

std::string describe(std::size_t offset, const std::string& what) {
    return "offset " + std::to_string(offset) + ": " + what;
}

// A unit vector written by the generator keeps its length to within a few ulps; a millionth is
// far beyond rounding and still catches a vector that was never normalised.
constexpr double unit_tolerance = 1e-6;

// A full circle is 2 pi; the generator's own test for a circle allows 1e-8, so a sweep a little
// past 2 pi is still a circle rather than a fault.
constexpr double sweep_limit = 2.0 * 3.14159265358979323846 + 1e-6;

class Cursor {
  public:
    Cursor(std::span<const std::uint8_t> bytes, std::size_t position)
        : bytes_(bytes), position_(std::min(position, bytes.size())) {}

    std::size_t position() const { return position_; }
    std::size_t left() const { return bytes_.size() - position_; }

    std::uint8_t u8() {
        need(1, "a byte");
        return bytes_[position_++];
    }
    std::uint16_t u16() {
        need(2, "a 16-bit value");
        std::uint16_t v =
            static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return v;
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        need(4, "a 32-bit value");
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
        position_ += 4;
        return v;
    }
    // A finite double; `what` names the field in the error.
    double real(const char* what) {
        need(8, what);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) {
            throw FormatError(position_, std::string(what) + " is not a finite number");
        }
        position_ += 8;
        return v;
    }
    Point point(const char* what) {
        Point p;
        p.x = real(what);
        p.y = real(what);
        p.z = real(what);
        return p;
    }
    std::string text(std::size_t length) {
        need(length, "text");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + position_), length);
        position_ += length;
        return s;
    }
    void skip(std::size_t n) {
        need(n, "bytes");
        position_ += n;
    }

  private:
    void need(std::size_t n, const char* what) const {
        if (left() < n) {
            throw FormatError(position_, std::string("file ends inside ") + what + " (" +
                                             std::to_string(n) + " bytes needed, " +
                                             std::to_string(left()) + " left)");
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
};

double length_of(const Point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

void check_unit(const Point& v, std::size_t offset, const char* what) {
    double length = length_of(v);
    if (!(std::fabs(length - 1.0) <= unit_tolerance)) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "arc %s is not a unit vector (length %.17g)", what,
                      length);
        throw FormatError(offset, buffer);
    }
}

// Sizes of the record bodies after the 8-byte entity header.
constexpr std::size_t entity_header_size = 8;
constexpr std::size_t point_body_size = 24;
constexpr std::size_t line_body_size = 48;
constexpr std::size_t arc_body_size = 88;
constexpr std::size_t spline_fixed_size = 20;
constexpr std::size_t node_size = 56;
constexpr std::size_t layer_name_size = 34;

// Checks that a whole record of `size` bytes is there before decoding it, so that a record cut
// short is reported at its start with the size it needs.
void need_record(const Cursor& c, std::size_t start, std::size_t size, const char* kind) {
    std::size_t have = c.left() + (c.position() - start);
    if (have < size) {
        throw FormatError(start, std::string("truncated ") + kind +
                                     " record: " + std::to_string(size) + " bytes needed, " +
                                     std::to_string(have) + " left");
    }
}

Arc read_arc(Cursor& c) {
    Arc a;
    a.center = c.point("arc center");
    std::size_t normal_at = c.position();
    a.normal = c.point("arc normal");
    std::size_t begin_at = c.position();
    a.begin_vector = c.point("arc begin vector");
    std::size_t angle_at = c.position();
    a.angle = c.real("arc angle");
    std::size_t radius_at = c.position();
    a.radius = c.real("arc radius");
    check_unit(a.normal, normal_at, "normal");
    check_unit(a.begin_vector, begin_at, "begin vector");
    double dot = a.normal.x * a.begin_vector.x + a.normal.y * a.begin_vector.y +
                 a.normal.z * a.begin_vector.z;
    if (!(std::fabs(dot) <= unit_tolerance)) {
        throw FormatError(begin_at, "arc begin vector is not perpendicular to its normal");
    }
    if (!(std::fabs(a.angle) <= sweep_limit)) {
        throw FormatError(angle_at, "arc angle is more than a full turn");
    }
    if (!(a.radius >= 0)) throw FormatError(radius_at, "arc radius is negative");
    return a;
}

Spline read_spline(Cursor& c, std::size_t start) {
    std::size_t count_at = c.position();
    std::uint16_t count = c.u16();
    need_record(c, start, entity_header_size + spline_fixed_size + node_size * count, "spline");
    Spline s;
    std::size_t type_at = c.position();
    s.spline_type = c.i16();
    if (s.spline_type != cubic_hermite_spline) {
        throw FormatError(type_at, "unknown spline type " + std::to_string(s.spline_type));
    }
    if (count < 2) {
        throw FormatError(count_at, "spline has " + std::to_string(count) +
                                        " nodes; a spline needs at least two");
    }
    s.start_parameter = c.real("spline start parameter");
    s.end_parameter = c.real("spline end parameter");
    s.nodes.resize(count);
    for (Node& n : s.nodes) {
        n.point = c.point("spline node point");
        n.tangent = c.point("spline node tangent");
        n.h = c.real("spline node h value");
    }
    return s;
}

Header read_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        throw FormatError(0, "not a design file (bad magic)");
    }
    Cursor c(bytes, sizeof magic);
    Header h;
    h.version = c.u16();
    if (h.version != format_version) {
        throw FormatError(8, "unsupported format version " + std::to_string(h.version));
    }
    h.length = c.u16();
    if (h.length > bytes.size()) {
        throw FormatError(10, "header length " + std::to_string(h.length) +
                                  " is beyond the end of the file (" +
                                  std::to_string(bytes.size()) + " bytes)");
    }
    // Four text lengths at least, after the fixed fields.
    if (h.length < c.position() + 8) {
        throw FormatError(
            10, "header length " + std::to_string(h.length) + " is too short for the header texts");
    }
    // The texts must lie inside the header: read them from the header bytes alone.
    Cursor t(bytes.first(h.length), c.position());
    std::string* texts[] = {&h.producer, &h.producer_version, &h.text1, &h.text2};
    for (std::string* text : texts) {
        std::size_t at = t.position();
        if (t.left() < 2) {
            throw FormatError(10, "header length " + std::to_string(h.length) +
                                      " is too short for the header texts");
        }
        std::uint16_t n = t.u16();
        if (t.left() < n) {
            throw FormatError(at, "header text of " + std::to_string(n) +
                                      " bytes runs past the header length " +
                                      std::to_string(h.length));
        }
        *text = t.text(n);
    }
    return h;
}

}  // namespace

FormatError::FormatError(std::size_t offset, const std::string& what)
    : std::runtime_error(describe(offset, what)), offset_(offset), reason_(what) {}

const char* record_type_name(std::uint8_t type) {
    switch (type) {
        case point_record:
            return "point";
        case line_record:
            return "line";
        case arc_record:
            return "arc";
        case spline_record:
            return "spline";
        case layer_name_record:
            return "layer name";
        default:
            return "unknown";
    }
}

Drawing parse(std::span<const std::uint8_t> bytes) {
    Drawing d;
    d.header = read_header(bytes);
    Cursor c(bytes, d.header.length);
    while (c.left() > 0) {
        Record r;
        r.offset = c.position();
        if (c.left() < entity_header_size) {
            throw FormatError(r.offset, "truncated record header: 8 bytes needed, " +
                                            std::to_string(c.left()) + " left");
        }
        r.type = c.u8();
        r.flags = c.u8();
        r.layer = c.u8();
        r.color = c.u8();
        r.extra = c.u32();
        switch (r.type) {
            case point_record:
                need_record(c, r.offset, entity_header_size + point_body_size, "point");
                r.body = c.point("point");
                break;
            case line_record: {
                need_record(c, r.offset, entity_header_size + line_body_size, "line");
                Line l;
                l.start = c.point("line start");
                l.end = c.point("line end");
                r.body = l;
                break;
            }
            case arc_record:
                need_record(c, r.offset, entity_header_size + arc_body_size, "arc");
                r.body = read_arc(c);
                break;
            case spline_record:
                need_record(c, r.offset, entity_header_size + 2, "spline");
                r.body = read_spline(c, r.offset);
                break;
            case layer_name_record: {
                need_record(c, r.offset, entity_header_size + layer_name_size, "layer name");
                std::string field = c.text(layer_name_size);
                LayerName n;
                n.name = field.substr(0, field.find('\0'));
                r.body = n;
                break;
            }
            default:
                throw FormatError(r.offset, "unknown record type " + std::to_string(r.type));
        }
        d.records.push_back(std::move(r));
    }
    return d;
}

Drawing read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(),
                                "cannot open " + path);
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);  // a directory, or a read error below the stream
    }
    if (in.bad()) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot read " + path);
    }
    return parse(bytes);
}

}  // namespace dsn
