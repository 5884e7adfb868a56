// Shared helpers of the geometry and tooth tests: capturing what a writer puts on a stream and
// decoding little-endian values by hand. The worked gear is in support_gear.hpp.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace geometry_support {

// Everything that `write` puts on a fresh temporary stream, in order.
inline std::vector<std::uint8_t> capture(const std::function<void(std::FILE*)>& write) {
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) throw std::runtime_error("tmpfile failed");
    write(stream);
    std::fflush(stream);
    const long size = std::ftell(stream);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::rewind(stream);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
    std::fclose(stream);
    bytes.resize(got);
    return bytes;
}

inline std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

inline std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

inline double f64_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return std::bit_cast<double>(v);
}

}  // namespace geometry_support
