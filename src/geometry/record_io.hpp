// Field-by-field encoding of the design-file records: every multi-byte value little-endian,
// every real an IEEE-754 double, whatever the machine's own layout. Records are assembled in a
// small byte buffer and handed to the stream in one write.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "geometry/vector.hpp"

namespace geometry {

using byte = std::uint8_t;

// Type codes of the entity header.
inline constexpr byte point_type = 1;
inline constexpr byte line_type = 2;
inline constexpr byte arc_type = 3;
inline constexpr byte spline_type = 4;
inline constexpr byte layer_name_type = 6;

inline constexpr std::size_t record_header_size = 8;

// Appends values to a byte buffer that the caller sized for the whole record.
class RecordEncoder {
  public:
    explicit RecordEncoder(unsigned char* buffer) : out_(buffer) {}

    void U8(std::uint8_t v) { out_[used_++] = v; }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v & 0xFFu));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) { Put(v); }
    void U64(std::uint64_t v) { Put(v); }
    void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
    void Point(const db_point& p) {
        F64(p.x);
        F64(p.y);
        F64(p.z);
    }
    // The 8-byte entity header, in file order: type, flags, layer, colour, extra.
    void Header(byte type, byte flags, byte layer, byte color, std::uint32_t extra) {
        U8(type);
        U8(flags);
        U8(layer);
        U8(color);
        U32(extra);
    }

    std::size_t size() const { return used_; }

  private:
    // Little-endian bytes of an unsigned value. On a little-endian machine they are its own bytes,
    // copied at once: stored one at a time through the byte pointer, each store could alias
    // used_, which then had to be reread after every byte.
    template <typename Unsigned>
    void Put(Unsigned v) {
        unsigned char bytes[sizeof v];
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, &v, sizeof v);
        } else {
            for (std::size_t i = 0; i < sizeof v; ++i) {
                bytes[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
            }
        }
        std::memcpy(out_ + used_, bytes, sizeof v);
        used_ += sizeof v;
    }

    unsigned char* out_;
    std::size_t used_ = 0;
};

// Writes `size` bytes in one fwrite; 0, or -1 when the stream took fewer. While a RecordBlock
// is open on the stream, the bytes are gathered in the block instead.
int write_bytes(std::FILE* stream, const unsigned char* bytes, std::size_t size);

// Gathers the records written to one stream while it is open into a block of up to a megabyte,
// handed to the stream in one fwrite each time it fills and when the block is closed. A gear of
// many teeth is some hundred thousand records of a few dozen bytes each; written one fwrite
// each, the calls cost more than the bytes. The bytes and their order are those of the writes
// one by one, and a write error shows as it would then: the fwrite of a block fails and sets
// the stream's error indicator, which the caller checks before closing the stream. One block is
// open at a time; a write to any other stream goes to that stream directly.
class RecordBlock {
  public:
    static constexpr std::size_t capacity = 1024 * 1024;

    explicit RecordBlock(std::FILE* stream);
    ~RecordBlock();
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;

    // Hands what is gathered to the stream: 0, or -1 when the stream took fewer bytes.
    int Flush();

  private:
    friend int write_bytes(std::FILE* stream, const unsigned char* bytes, std::size_t size);
    int Append(const unsigned char* bytes, std::size_t size);
    void Grow(std::size_t wanted);

    std::FILE* stream_;
    RecordBlock* outer_;
    bool through_ = false;  // an inner block: writes go straight to the stream
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0, used_ = 0;
    int result_ = 0;
};

// Writes the 8-byte entity header (type, flags, layer, colour, extra: not the order of the
// arguments) in one write and returns extra.
std::int32_t write_record_header(std::FILE* stream, byte type, byte color, byte layer, byte flags,
                                 std::int32_t extra);

}  // namespace geometry
