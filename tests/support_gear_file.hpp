// The gear that the records describe, written to a design file and read back by the design-file
// reader: for the tests that link the tooth geometry and the reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dsn/reader.hpp"
#include "gear/records.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "host/host.hpp"

namespace gear_support {

// Writes the header and the gear to `path` as a run does, then reads the file back.
inline dsn::Drawing write_gear_and_read_back(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    gear::run_state.dsn_stream = f;
    host::write_design_header("", "", "Cogmaker", "Version 4.00", f);
    EXPECT_EQ(gear::generate_gear(), 0);
    std::fclose(f);
    gear::run_state.dsn_stream = nullptr;
    return dsn::read_file(path);
}

}  // namespace gear_support
