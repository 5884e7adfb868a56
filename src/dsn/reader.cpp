// Decoding of design files: a bounds-checked little-endian cursor over the bytes, the header, and
// one decoder per record type. Every read is checked before it is made, so no input can make the
// reader step outside the buffer.
#include "dsn/reader.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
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
constexpr double sweep_limit = 2.0 * std::numbers::pi + 1e-6;

// Reads the little-endian fields of bytes that start at file offset `base`; every read is
// checked, and a fault names the file offset where it was found.
class Cursor {
  public:
    Cursor(std::span<const std::uint8_t> bytes, std::size_t base, std::size_t position)
        : bytes_(bytes), base_(base), position_(std::min(position, bytes.size())) {}

    // The file offset of the next byte.
    std::size_t position() const { return base_ + position_; }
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
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, bytes_.data() + position_, sizeof v);
        } else {
            for (int i = 3; i >= 0; --i)
                v = (v << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
        }
        position_ += 4;
        return v;
    }
    // A finite double; `what` names the field in the error.
    double real(const char* what) {
        need(8, what);
        double v;
        if constexpr (std::endian::native == std::endian::little) {
            // The file's byte order is the machine's: one load, where the loop below would
            // assemble the value a byte at a time.
            std::memcpy(&v, bytes_.data() + position_, sizeof v);
        } else {
            std::uint64_t bits = 0;
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
            std::memcpy(&v, &bits, sizeof v);
        }
        if (!std::isfinite(v)) [[unlikely]] {
            not_finite(what);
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

  private:
    void need(std::size_t n, const char* what) const {
        if (left() < n) [[unlikely]] {
            short_of(n, what);
        }
    }
    // The faults, kept out of line so that the checks of every field stay small enough to be
    // inlined.
    [[noreturn, gnu::noinline, gnu::cold]] void not_finite(const char* what) const {
        throw FormatError(position(), std::string(what) + " is not a finite number");
    }
    [[noreturn, gnu::noinline, gnu::cold]] void short_of(std::size_t n, const char* what) const {
        throw FormatError(position(), std::string("file ends inside ") + what + " (" +
                                          std::to_string(n) + " bytes needed, " +
                                          std::to_string(left()) + " left)");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::size_t position_;
};

double length_of(const Point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

void check_unit(const Point& v, std::size_t offset, const char* what) {
    // A squared length within the tolerance of 1 puts the length within half of it: such a
    // vector passes without the square root.
    const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (std::fabs(squared - 1.0) <= unit_tolerance) [[likely]] {
        return;
    }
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

// How many bytes a read asks for at most once the header is read: large enough that a big file
// takes few reads, small enough to be nothing beside the drawing.
constexpr std::size_t read_chunk = 256 * 1024;

std::string truncated(const char* kind, std::size_t size, std::size_t have) {
    return std::string("truncated ") + kind + " record: " + std::to_string(size) +
           " bytes needed, " + std::to_string(have) + " left";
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

// Decodes a spline's body into `s`, reusing its node storage. The whole record is there.
void read_spline(Cursor& c, Spline& s) {
    std::size_t count_at = c.position();
    std::uint16_t count = c.u16();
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
}

// The size of a record of the given type, from its first bytes (a spline's node count); 0 for
// an unknown type.
std::size_t fixed_record_size(std::uint8_t type) {
    switch (type) {
        case point_record:
            return entity_header_size + point_body_size;
        case line_record:
            return entity_header_size + line_body_size;
        case arc_record:
            return entity_header_size + arc_body_size;
        case layer_name_record:
            return entity_header_size + layer_name_size;
        default:
            return 0;
    }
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

std::size_t SpanSource::read(std::uint8_t* to, std::size_t n) {
    n = std::min(n, bytes_.size() - position_);
    if (n > 0) std::memcpy(to, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t FileSource::read(std::uint8_t* to, std::size_t n) {
    std::size_t got = std::fread(to, 1, n, in_);
    if (got < n && std::ferror(in_)) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot read " + name_);
    }
    if (copy_ && got > 0 && std::fwrite(to, 1, got, copy_) != got) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot keep a copy of " + name_ + " to read it again");
    }
    return got;
}

std::size_t RecordReader::fill(std::size_t n) {
    if (end_ - begin_ >= n || at_eof_) return std::min(n, end_ - begin_);
    if (buffer_.size() - begin_ < n) {
        // Move the unread bytes to the front, and grow the buffer for a record larger than it.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        base_ += begin_;
        end_ -= begin_;
        begin_ = 0;
        // Doubled on each refill up to read_chunk: a small drawing (a fuzzer's, a test's) does
        // not pay for clearing a buffer many times its size.
        const std::size_t grown = std::min(read_chunk, 2 * buffer_.size());
        if (buffer_.size() < std::max(n, grown)) buffer_.resize(std::max(n, grown));
    }
    // Before the header is whole, read only the bytes asked for: an input that is no design file
    // is refused after its first few bytes.
    const bool greedy = count_ > 0 || header_.length > 0;
    while (end_ - begin_ < n) {
        std::size_t want = greedy ? buffer_.size() - end_ : n - (end_ - begin_);
        std::size_t got = source_.read(buffer_.data() + end_, want);
        end_ += got;
        if (got < want) {
            at_eof_ = true;
            break;
        }
    }
    return std::min(n, end_ - begin_);
}

RecordReader::RecordReader(ByteSource& source) : source_(source) {
    buffer_.resize(64);
    std::size_t have = fill(sizeof magic);
    if (have < sizeof magic || std::memcmp(buffer_.data(), magic, sizeof magic) != 0) {
        throw FormatError(0, "not a design file (bad magic)");
    }
    have = fill(12);
    Cursor c(std::span<const std::uint8_t>(buffer_.data(), have), 0, sizeof magic);
    Header h;
    h.version = c.u16();
    if (h.version != format_version) {
        throw FormatError(8, "unsupported format version " + std::to_string(h.version));
    }
    h.length = c.u16();
    // Four text lengths at least, after the fixed fields.
    if (h.length < 12 + 8) {
        throw FormatError(
            10, "header length " + std::to_string(h.length) + " is too short for the header texts");
    }
    have = fill(h.length);
    if (have < h.length) {
        throw FormatError(10, "header length " + std::to_string(h.length) +
                                  " is beyond the end of the file (" + std::to_string(have) +
                                  " bytes)");
    }
    // The texts must lie inside the header: read them from the header bytes alone.
    Cursor t(std::span<const std::uint8_t>(buffer_.data(), h.length), 0, 12);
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
    header_ = std::move(h);
    begin_ = header_.length;
}

bool RecordReader::next(Record& r) {
    if (fill(1) == 0) return false;
    const std::size_t offset = base_ + begin_;
    std::size_t have = fill(entity_header_size);
    if (have < entity_header_size) {
        throw FormatError(
            offset, "truncated record header: 8 bytes needed, " + std::to_string(have) + " left");
    }
    const std::uint8_t type = buffer_[begin_];
    std::size_t size = fixed_record_size(type);
    if (type == spline_record) {
        have = fill(entity_header_size + 2);
        if (have < entity_header_size + 2) {
            throw FormatError(offset, truncated("spline", entity_header_size + 2, have));
        }
        std::size_t count = buffer_[begin_ + 8] | (buffer_[begin_ + 9] << 8);
        size = entity_header_size + spline_fixed_size + node_size * count;
    } else if (size == 0) {
        throw FormatError(offset, "unknown record type " + std::to_string(type));
    }
    have = fill(size);
    if (have < size) throw FormatError(offset, truncated(record_type_name(type), size, have));

    Cursor c(std::span<const std::uint8_t>(buffer_.data() + begin_, size), offset, 0);
    r.offset = offset;
    r.type = c.u8();
    r.flags = c.u8();
    r.layer = c.u8();
    r.color = c.u8();
    r.extra = c.u32();
    // A body decoded whole replaces the one before. A spline's nodes are kept aside while the
    // record holds something else, for the next spline to reuse.
    auto set_body = [&](auto&& body) {
        if (Spline* s = std::get_if<Spline>(&r.body)) spare_nodes_ = std::move(s->nodes);
        r.body = std::forward<decltype(body)>(body);
    };
    switch (type) {
        case point_record:
            set_body(c.point("point"));
            break;
        case line_record: {
            Line l;
            l.start = c.point("line start");
            l.end = c.point("line end");
            set_body(l);
            break;
        }
        case arc_record:
            set_body(read_arc(c));
            break;
        case spline_record: {
            if (!std::holds_alternative<Spline>(r.body)) {
                Spline s;
                s.nodes = std::move(spare_nodes_);
                spare_nodes_.clear();
                r.body = std::move(s);
            }
            read_spline(c, std::get<Spline>(r.body));
            break;
        }
        default: {
            std::string field = c.text(layer_name_size);
            LayerName n;
            n.name = field.substr(0, field.find('\0'));
            set_body(std::move(n));
            break;
        }
    }
    begin_ += size;
    ++count_;
    return true;
}

namespace {

// The header and every record of a source, held in memory.
Drawing read_whole(ByteSource& source) {
    RecordReader reader(source);
    Drawing d;
    d.header = reader.header();
    Record r;
    while (reader.next(r)) d.records.push_back(r);
    return d;
}

}  // namespace

Drawing parse(std::span<const std::uint8_t> bytes) {
    SpanSource source(bytes);
    return read_whole(source);
}

Drawing read_file(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(),
                                "cannot open " + path);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
    FileSource source(in, path);
    return read_whole(source);
}

}  // namespace dsn
