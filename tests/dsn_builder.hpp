// Builds design-file bytes by hand for the reader and tool tests: the header and each record
// kind, field by field and little-endian, with small shapes (a square, a circle of two arcs).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "dsn/reader.hpp"

namespace dsn_test {

using std::numbers::pi;

// z comes last and defaults to 0, so plane shapes can be written as {x, y}.
struct Xyz {
    double x = 0, y = 0, z = 0;
};

struct NodeData {
    Xyz point{}, tangent{};
    double h = 1;
};

// The constructor writes the header, and the record methods append after it, so the order of the
// calls is the order of the records in the file. They return the object itself to allow chaining.
class DsnBytes {
  public:
    // The header with the producer texts; `extra` zero bytes follow the texts inside the header.
    explicit DsnBytes(std::size_t extra = 0, const std::string& text1 = "",
                      const std::string& text2 = "", const std::string& producer = "Cogmaker") {
        for (std::uint8_t b : dsn::magic) u8(b);
        u16(1);
        // The header's length is not known until the texts and the extra bytes are in, so two zero
        // bytes hold its place and are overwritten at the end of the constructor.
        std::size_t length_at = bytes.size();
        u16(0);
        // A text is stored as a 16-bit length followed by its characters, with no terminator.
        for (const std::string& t : {producer, std::string("Version 4.00"), text1, text2}) {
            u16(static_cast<std::uint16_t>(t.size()));
            bytes.insert(bytes.end(), t.begin(), t.end());
        }
        bytes.insert(bytes.end(), extra, 0);
        header_length = bytes.size();
        bytes[length_at] = static_cast<std::uint8_t>(header_length & 0xFF);
        bytes[length_at + 1] = static_cast<std::uint8_t>(header_length >> 8);
    }

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v & 0xFF));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The bits are taken out by shifting, lowest byte first, so the result is little-endian
    // whatever the byte order of the machine.
    void real(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void xyz(const Xyz& p) {
        real(p.x);
        real(p.y);
        real(p.z);
    }
    // The eight bytes that begin a record: type, flags, layer, colour and a 32-bit extra field,
    // with flags and extra left at zero.
    void entity(std::uint8_t type, std::uint8_t layer, std::uint8_t color) {
        u8(type);
        u8(0);
        u8(layer);
        u8(color);
        u32(0);
    }

    DsnBytes& point(Xyz p, std::uint8_t layer = 0, std::uint8_t color = 13) {
        entity(1, layer, color);
        xyz(p);
        return *this;
    }
    DsnBytes& line(Xyz a, Xyz b, std::uint8_t layer = 0, std::uint8_t color = 13) {
        entity(2, layer, color);
        xyz(a);
        xyz(b);
        return *this;
    }
    // begin gives only the direction in which the arc starts, and its size comes from radius. The
    // angle is in radians, and nz of -1 turns the sweep clockwise.
    DsnBytes& arc(Xyz center, double nz, Xyz begin, double angle, double radius,
                  std::uint8_t layer = 0, std::uint8_t color = 13) {
        entity(3, layer, color);
        xyz(center);
        xyz({0, 0, nz});
        xyz(begin);
        real(angle);
        real(radius);
        return *this;
    }
    // The parameter range runs from 0 to the number of segments, so two nodes give 0 to 1.
    DsnBytes& spline(std::initializer_list<NodeData> nodes, std::uint8_t layer = 0,
                     std::uint8_t color = 13, std::int16_t type = 1) {
        entity(4, layer, color);
        u16(static_cast<std::uint16_t>(nodes.size()));
        u16(static_cast<std::uint16_t>(type));
        real(0);
        real(double(nodes.size()) - 1);
        for (const NodeData& n : nodes) {
            xyz(n.point);
            xyz(n.tangent);
            real(n.h);
        }
        return *this;
    }
    // The name field is always 34 bytes: "Gear" is followed by 30 zeros, and a longer name is cut.
    DsnBytes& layer_name(std::uint8_t layer, std::uint8_t color, const std::string& name) {
        entity(6, layer, color);
        std::string field = name;
        field.resize(34, '\0');
        bytes.insert(bytes.end(), field.begin(), field.end());
        return *this;
    }

    // The square with corners (0, 0) and (s, s), counter-clockwise.
    DsnBytes& square(double s) {
        return line({0, 0}, {s, 0}).line({s, 0}, {s, s}).line({s, s}, {0, s}).line({0, s}, {0, 0});
    }
    // A circle of radius r about the origin as two half arcs.
    DsnBytes& two_arc_circle(double r) {
        // The second half begins at (-r, 0), where the first ends, so the outline closes.
        return arc({0, 0}, 1, {1, 0}, pi, r).arc({0, 0}, 1, {-1, 0}, pi, r);
    }

    dsn::Drawing parse() const { return dsn::parse(bytes); }

    std::vector<std::uint8_t> bytes;
    std::size_t header_length = 0;
};

}  // namespace dsn_test
