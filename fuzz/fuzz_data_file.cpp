// Any bytes as a gear data file: the reader reads it to its end without crashing, and what it
// read, written back and read again, gives the same value of every input of the table (the reals
// as six-decimal text gives them back).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.hpp"
#include "gear/data_file.hpp"
#include "gear/gear_inputs.hpp"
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
    const int read_status = gear::read_gear_data_file();
    // The one refusal of a file that was read to its end: two kinds of part at once.
    if (read_status != 0 && gear::data_file_error().find("it sets both") != 0)
        fuzz_support::fail("an existing data file was not read");
    for (const gear::GearInput& input : gear::gear_inputs()) {
        if (input.file_form != gear::FileForm::flag && input.file_form != gear::FileForm::choice)
            continue;
        const double value = gear::input_value(input, gear::GearParameters, gear::AddedInputs);
        const bool known = input.file_form == gear::FileForm::flag
                               ? value == 0.0 || value == 1.0
                               : value >= 0.0 && value < static_cast<double>(input.choices.size());
        if (!known) fuzz_support::fail("a flag or choice holds a value it cannot take");
    }
    if (read_status != 0) return 0;

    const gear::GearParameterRecord read = gear::GearParameters;
    const gear::AddedInputRecord read_added = gear::AddedInputs;
    gear::write_gear_data_file(read, read_added, "again.gr", "");
    if (fuzz_support::front_end().last_caption == "File Open Error")
        fuzz_support::fail("the data file could not be written");

    // Every value the file holds comes back, whatever the records held before the read.
    gear::GearParameters.shaved = 0;
    gear::GearParameters.whole_gear = 0;
    gear::AddedInputs.profile_shift = 1.0;
    gear::AddedInputs.tip_shortening = 1.0;
    gear::AddedInputs.generated_root = 1;
    gear::AddedInputs.part_kind = gear::PartKind::rack;
    gear::copy_file_name(gear::GearParameters.data_file, "again.gr");
    const int boxes_before = fuzz_support::front_end().boxes;
    if (gear::read_gear_data_file() != 0) fuzz_support::fail("the written data file was not read");
    if (fuzz_support::front_end().boxes != boxes_before)
        fuzz_support::fail("the written data file has lines the reader does not know");

    for (const gear::GearInput& input : gear::gear_inputs()) {
        if (input.file_form == gear::FileForm::none) continue;
        const double written = gear::input_value(input, read, read_added);
        const double back = gear::input_value(input, gear::GearParameters, gear::AddedInputs);
        if (input.file_form == gear::FileForm::real) {
            // The label and its tab, or the pressure angle's 22 characters.
            check_real(input.member, written, back,
                       static_cast<int>(std::strlen(input.file_label)));
        } else if (back != written) {
            fuzz_support::fail(input.member);
        }
    }
    return 0;
}
