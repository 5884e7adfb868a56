// Shared helpers of the geometry and tooth tests: capturing what a writer puts on a stream,
// decoding little-endian values by hand, and the worked 20-tooth gear's proportions.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "gear/records.hpp"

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

// The worked gear: 20 teeth, pitch radius 5, addendum 0.5, clearance 0.125 and the base circle
// of a 20 degree pressure angle, fillet radii 0.05, no backlash, layer 0, colour 13.
inline void set_worked_gear(double fillet = 0.05, double base_fillet = 0.05) {
    gear::reset_module_state_for_testing();
    gear::ToothProportions.pitch_radius = 5.0;
    gear::ToothProportions.outside_radius = 5.5;
    gear::ToothProportions.base_radius = 4.698463103929543;
    gear::ToothProportions.base_clearance = 0.125;
    gear::ToothProportions.tip_fillet_radius = fillet;
    gear::ToothProportions.tooth_count = 20;
    gear::GearParameters.fillet_radius = fillet;
    gear::GearParameters.base_fillet_radius = base_fillet;
    gear::GearParameters.backlash = 0.0;
}

}  // namespace geometry_support
