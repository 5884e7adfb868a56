// The lookup in gear.cfg: blocks, pitch and angle lines, definition lines, and the fallback
// order from the most specific section to the most general one, variable by variable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gear/config/config_lookup.hpp"
#include "gear/config/config_scanner.hpp"
#include "gear/records.hpp"
#include "support.hpp"

namespace {

using gear::DefinitionLines;

// An in-memory gear.cfg, with the line number of a stream position.
class ConfigText {
  public:
    explicit ConfigText(std::string text) : text_(std::move(text)) {
        stream_ = ::fmemopen(text_.data(), text_.size(), "r");
    }
    ~ConfigText() {
        if (stream_ != nullptr) std::fclose(stream_);
    }
    ConfigText(const ConfigText&) = delete;
    ConfigText& operator=(const ConfigText&) = delete;

    std::FILE* stream() const { return stream_; }

    // 1 for the first line; 0 for position 0 ("not found").
    int line_at(long position) const {
        if (position == 0) return 0;
        int line = 1;
        for (long i = 0; i < position && i < static_cast<long>(text_.size()); ++i) {
            if (text_[i] == '\n') ++line;
        }
        return line;
    }
    // The line just after a finder's position is the line the position starts.
    std::vector<int> lines_of(const DefinitionLines& d) const {
        return {line_at(d.P), line_at(d.A), line_at(d.C), line_at(d.B)};
    }

  private:
    std::string text_;
    std::FILE* stream_ = nullptr;
};

std::string fixture(const char* name) {
    return test_support::read_text(std::string(COGMAKER_TEST_DATA_DIR) + "/config/" + name);
}

class ConfigLookup : public ::testing::Test {
  protected:
    test_support::ModuleStateGuard state;

    DefinitionLines look_up(const ConfigText& file, double pitch, double angle, int shaved) {
        gear::GearParameters.diametral_pitch = pitch;
        gear::GearParameters.pressure_angle = angle;
        gear::GearParameters.shaved = shaved;
        DefinitionLines lines;
        gear::find_definition_lines(file.stream(), lines);
        return lines;
    }
};

TEST_F(ConfigLookup, WorkedExampleFallsBackVariableByVariable) {
    const ConfigText file(fixture("worked_example.cfg"));
    ASSERT_NE(file.stream(), nullptr);
    struct Case {
        double pitch;
        double angle;
        int shaved;
        std::vector<int> lines;  // of P, A, C, B
    };
    const Case cases[] = {
        {2, 20, 0, {5, 6, 7, 8}},
        {2, 25, 0, {10, 11, 16, 17}},   // default angle for P and A, default pitch for C and B
        {10, 20, 0, {5, 6, 7, 8}},      // the second range holds its lower bound
        {20, 20, 0, {14, 15, 16, 17}},  // but not its upper bound
        {25, 20, 0, {14, 15, 16, 17}},
        {0.5, 14.5, 0, {14, 15, 16, 17}},
        {2, 14.5, 1, {5, 6, 7, 8}},       // shaved, but no shaved block: the default block
        {2, 20 + 5e-9, 0, {5, 6, 7, 8}},  // within the tolerance
        {2, 20 + 5e-8, 0, {10, 11, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pitch " << c.pitch << " angle " << c.angle << " shaved " << c.shaved);
        EXPECT_EQ(file.lines_of(look_up(file, c.pitch, c.angle, c.shaved)), c.lines);
    }
}

TEST_F(ConfigLookup, FindersReturnThePositionAfterTheirLine) {
    const ConfigText file(fixture("worked_example.cfg"));
    const long block = gear::find_operation_block(file.stream(), "default");
    EXPECT_EQ(file.line_at(block), 3);
    EXPECT_EQ(gear::find_operation_block(file.stream(), "shaved"), 0);

    const long pitch = gear::find_pitch_line(file.stream(), block, 2.0);
    EXPECT_EQ(file.line_at(pitch), 4);
    EXPECT_EQ(file.line_at(gear::find_pitch_line(file.stream(), block, gear::default_entry)), 13);
    EXPECT_EQ(file.line_at(gear::find_pressure_angle_line(file.stream(), pitch, 20.0)), 5);
    EXPECT_EQ(
        file.line_at(gear::find_pressure_angle_line(file.stream(), pitch, gear::default_entry)),
        10);
    // An angle section belongs to its pitch section: the search stops at the next pitch line.
    EXPECT_EQ(gear::find_pressure_angle_line(file.stream(), pitch, 30.0), 0);

    DefinitionLines lines;
    lines.A = 1;  // a slot already filled is kept
    gear::locate_definition_lines(file.stream(), pitch, lines);
    EXPECT_EQ(lines.A, 1);
    EXPECT_EQ(lines.P, 0);  // the angle line is a name that ends the search at once
    gear::locate_definition_lines(
        file.stream(), gear::find_pressure_angle_line(file.stream(), pitch, 20.0), lines);
    EXPECT_EQ(file.lines_of(lines), (std::vector<int>{5, 1, 7, 8}));
}

TEST_F(ConfigLookup, BlocksAreFoundRegardlessOfCaseAndShavedFallsBackToDefault) {
    const ConfigText file(fixture("shaved_first.cfg"));
    // Shaved: C and B from the shaved block, P and A from the default block.
    EXPECT_EQ(file.lines_of(look_up(file, 5, 20, 1)), (std::vector<int>{11, 12, 6, 7}));
    // Not shaved: the shaved block is never looked at.
    EXPECT_EQ(file.lines_of(look_up(file, 5, 20, 0)), (std::vector<int>{11, 12, 13, 14}));

    const ConfigText other_case(
        "# proportions\nOperation  DEFAULT\nDiametral_Pitch default\n"
        "PRESSURE_ANGLE default\np = N / DP\na = 1 / DP\n"
        "c = 0.25 / DP\nb = P * 0.9 - 2 * C\n");
    EXPECT_EQ(other_case.lines_of(look_up(other_case, 5, 20, 0)), (std::vector<int>{5, 6, 7, 8}));
}

TEST_F(ConfigLookup, SectionsThatAreMissingLeaveSlotsEmpty) {
    struct Case {
        const char* text;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // No default block, and the gear is not shaved.
        {"Operation shaved\ndiametral_pitch default\npressure_angle default\nP = N / DP\n"
         "A = 1 / DP\nC = 0.25 / DP\nB = P - 2 * C\n",
         {0, 0, 0, 0}},
        // A section that stops at another name: "N" is not one of P, A, C, B.
        {"Operation default\ndiametral_pitch default\npressure_angle default\nP = N / DP\n"
         "\n# blank and comment lines are passed over\nA = 1 / DP\nN = 3\nC = 0.25 / DP\n",
         {4, 7, 0, 0}},
        // "Operation" ends a pitch section: the next block's lines are not this block's.
        {"Operation default\ndiametral_pitch 1 - 10\nOperation other\npressure_angle 20\n"
         "P = N / DP\n",
         {0, 0, 0, 0}},
        // Neither line is a block head: the name must follow "Operation", and "Operation"
        // must be the line's first name.
        {"foo Operation default\nOperation x default\ndiametral_pitch default\n"
         "pressure_angle default\nP = 1\n",
         {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConfigText file(c.text);
        EXPECT_EQ(file.lines_of(look_up(file, 5, 20, 0)), c.lines);
    }
}

TEST(ConfigPitchRanges, MatchRangesAndDefault) {
    struct Case {
        const char* rest;  // the rest of the pitch line
        double pitch;
        int result;
    };
    const Case cases[] = {
        {"1 - 10, 10 - 20", 2, 1},
        {"1 - 10, 10 - 20", 10, 1},
        {"1 - 10, 10 - 20", 20, 0},
        {"1 - 10, 10 - 20", 0.5, 0},
        {"1-10", 1, 1},
        {"0x0 - 0x14", 19, 1},
        {"default", 5, 2},
        {"DEFAULT", gear::default_entry, 2},
        {"1 - 10, default", 50, 2},
        {"1 - 10", gear::default_entry, 0},  // bounds are never negative
        {"1 10", 5, 0},
        {"1 - - 10", 5, 0},
        {"1 - 10 - 20", 15, 0},
        {", 1 - 10", 5, 0},
        {"1 - 10 # , 10 - 20", 15, 0},
        {"[1 - 10]", 5, 1},  // other tokens are passed over
        {"coarse 1 - 10", 5, 0},
        {"", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.rest << "\" pitch " << c.pitch);
        std::string text = c.rest;
        gear::set_scan_text(text.data());
        EXPECT_EQ(gear::match_pitch_ranges(c.pitch), c.result);
    }
}

TEST(ConfigPressureAngles, MatchAnglesAndDefault) {
    test_support::ModuleStateGuard state;  // the tolerance
    std::string file_text = "pressure_angle 20\nnext\n";
    std::FILE* stream = ::fmemopen(file_text.data(), file_text.size(), "r");
    ASSERT_NE(stream, nullptr);
    char line[gear::config_line_size];
    ASSERT_TRUE(gear::read_config_line(stream, line));

    struct Case {
        const char* rest;  // the rest of the angle line
        double angle;
        int result;
    };
    const Case cases[] = {
        {"14.5, 20", 20, 0},
        {"14.5, 20", 14.5, 0},
        {"14.5, 20", 20.001, -1},
        {"14.5 20", 20, 0},  // a value matches in any state
        {"14.5, , 20", 20, -1},
        {", 20", 20, -1},
        {"default", gear::default_entry, 0},
        {"Default", 20, -1},
        {"20, default", gear::default_entry, 0},
        {"degrees 20", 20, 0},
        {"20 # degrees", 20, 0},
        {"- 20", 20, -1},
        {"", 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.rest << "\" angle " << c.angle);
        std::string text = c.rest;
        gear::set_scan_text(text.data());
        long position = -5;
        EXPECT_EQ(gear::match_pressure_angles(stream, c.angle, position), c.result);
        EXPECT_EQ(position, c.result == 0 ? 18 : -5);
    }
    std::fclose(stream);
}

}  // namespace
