// Any bytes as a gear data file: the reader reads it to its end without crashing, and what it
// read, written back in the ten-line layout and read again, gives the same values (the reals as
// six-decimal text gives them back, the flags only where they were set).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.hpp"
#include "gear/data_file.hpp"
#include "gear/records.hpp"

namespace {

// What the six-decimal text of a real reads back as, or nothing when its line would be longer
// than one 130-character piece and so be split by the reader.
bool written_value(double value, int prefix, double& back) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%f", value);
    if (n < 0 || prefix + n + 1 > 130) return false;
    back = std::strtod(text, nullptr);
    return true;
}

void check_real(const char* what, double written, double read, int prefix) {
    double expected = 0;
    if (!written_value(written, prefix, expected)) return;
    if (std::isnan(expected) ? !std::isnan(read) : read != expected) fuzz_support::fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::fresh_module();
    const std::string input = fuzz_support::scratch_dir() + "/input.gr";
    fuzz_support::write_file(input, data, size);

    gear::copy_file_name(gear::GearParameters.data_file, "input.gr");
    if (gear::read_gear_data_file() != 0) fuzz_support::fail("an existing data file was not read");
    if (gear::GearParameters.shaved != 0 && gear::GearParameters.shaved != 1)
        fuzz_support::fail("shaved is neither 0 nor 1");

    const gear::GearParameterRecord read = gear::GearParameters;
    gear::write_gear_data_file(read, "again.gr", "");
    if (fuzz_support::front_end().last_caption == "File Open Error")
        fuzz_support::fail("the data file could not be written");

    gear::GearParameters.shaved = 0;
    gear::GearParameters.whole_gear = 0;
    gear::copy_file_name(gear::GearParameters.data_file, "again.gr");
    const int boxes_before = fuzz_support::front_end().boxes;
    if (gear::read_gear_data_file() != 0) fuzz_support::fail("the written data file was not read");
    if (fuzz_support::front_end().boxes != boxes_before)
        fuzz_support::fail("the written data file has lines the reader does not know");

    const gear::GearParameterRecord& back = gear::GearParameters;
    if (back.color != read.color || back.layer != read.layer || back.num_teeth != read.num_teeth)
        fuzz_support::fail("an integer field did not come back");
    if (back.shaved != (read.shaved == 1 ? 1 : 0) ||
        back.whole_gear != (read.whole_gear == 1 ? 1 : 0))
        fuzz_support::fail("a flag did not come back");
    check_real("diametral pitch", read.diametral_pitch, back.diametral_pitch, 19);
    check_real("fillet radius", read.fillet_radius, back.fillet_radius, 19);
    check_real("base fillet radius", read.base_fillet_radius, back.base_fillet_radius, 19);
    check_real("backlash", read.backlash, back.backlash, 19);
    check_real("pressure angle", read.pressure_angle, back.pressure_angle, 22);
    return 0;
}
