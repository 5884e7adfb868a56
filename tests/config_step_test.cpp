// The configuration step: gear.cfg opened along DSNPath, the proportions derived from P, A, C
// and B, the two corrections and their order, the two failures, and the abort when gear.cfg
// cannot be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gear/abort.hpp"
#include "gear/config/config_values.hpp"
#include "gear/config/configuration.hpp"
#include "gear/records.hpp"
#include "host/design_header.hpp"
#include "support.hpp"

namespace {

using host::RecordingFrontEnd;
using test_support::write_text;

// The tests compare whole strings, so each of these texts must match what the step shows character
// for character, the line break inside the not-found text included.
constexpr const char* base_fillet_message =
    "Base fillet radius exceeds clearance. Set to clearance at base of the tooth.";
constexpr const char* backlash_message = "Backlash exceeds tooth thickness. Set to 0.0";
constexpr const char* not_found_message =
    "Configuration for selected diametral pitch and pressure angle \n"
    "not found in gear.cfg file. Exiting.";
// The failure cases below separate the two texts: a variable without a line of its own gives the
// not-found text, while a line that is there but yields no usable value gives this one.
constexpr const char* undefined_message =
    "Configuration file could not define all the variables. Exiting.";

// With N = 20 and DP = 2: P = 10, A = 0.5, C = 0.125, B = 9.147.
constexpr const char* example_cfg =
    "# proportions\n"
    "Operation default\n"
    "diametral_pitch default\n"
    "pressure_angle default\n"
    "P = N / DP\n"
    "A = 1 / DP\n"
    "C = 0.25 / DP\n"
    "B = 9.147\n";

// Open descriptors of the process, to see that gear.cfg is closed again.
int open_descriptors() {
    // The iterator holds a descriptor of its own while it walks the folder. It is counted in every
    // call, so it cancels out when two counts are compared.
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Points DSNPath at the test's own folder, so the gear.cfg that a test writes there is the one the
// step opens.
class ConfigStep : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        host::init_host_env(("DSNPath=" + dir.path().string()).c_str());
    }

    // Writes the file, runs the step and returns its status. The descriptor check is an EXPECT, so
    // the caller still gets the status when it fails. A step that throws skips the comparison, and
    // because a file is always written first, the test for a missing gear.cfg can't use this
    // helper.
    int run_with(const std::string& cfg) {
        write_text(dir.file("gear.cfg"), cfg);
        const int before = open_descriptors();
        const int status = gear::read_configuration();
        EXPECT_EQ(open_descriptors(), before) << "gear.cfg is left open";
        return status;
    }

    // Returns the texts in the order the boxes were shown, which lets callers check order and
    // count with one comparison. It covers everything since the last recorded.clear(), so a test
    // that runs the step several times clears before each run.
    std::vector<std::string> info_texts() const {
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) {
            EXPECT_EQ(box.box, host::BoxKind::info);
            EXPECT_EQ(box.caption, "Info");
            texts.push_back(box.text);
        }
        return texts;
    }
};

// Traces the example through the step: the pitch radius is P / 2 = 5, the outside radius adds A to
// give 5.5, and the base radius is B / 2 + C = 4.5735 + 0.125 = 4.6985.
TEST_F(ConfigStep, DerivesToothProportions) {
    gear::GearParameters.fillet_radius = 0.07;
    // A gear.cfg written with CR LF line ends reads the same.
    std::string crlf;
    for (const char* p = example_cfg; *p != '\0'; ++p) {
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    for (const std::string& cfg : {std::string(example_cfg), crlf}) {
        recorded.clear();
        // Zeroed so that the CR LF pass can't succeed on values left by the first pass.
        gear::ToothProportions = {};
        ASSERT_EQ(run_with(cfg), 0);

        const gear::ToothProportionRecord& t = gear::ToothProportions;
        EXPECT_DOUBLE_EQ(t.pitch_radius, 5.0);
        EXPECT_DOUBLE_EQ(t.outside_radius, 5.5);
        EXPECT_DOUBLE_EQ(t.base_clearance, 0.125);
        EXPECT_DOUBLE_EQ(t.base_radius, 4.6985);
        EXPECT_EQ(t.tip_fillet_radius, 0.07);
        EXPECT_EQ(t.tooth_count, 20);
        EXPECT_TRUE(info_texts().empty());
    }

    // gear.cfg is opened along DSNPath, for reading.
    bool opened = false;
    // The events were cleared at the top of each pass, so these belong to the CR LF pass. The flag
    // keeps the loop from passing when no open was recorded at all.
    for (const auto& e : recorded.events) {
        if (e.kind != RecordingFrontEnd::Kind::open) continue;
        opened = true;
        EXPECT_EQ(e.text, "gear.cfg");
        EXPECT_EQ(e.caption, "rt");
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(opened);
}

TEST_F(ConfigStep, CorrectsBaseFilletRadiusAndBacklashInThatOrder) {
    // The tooth thickness at the pitch circle: pi / 20 * 5, about 0.7854.
    const double thickness = (gear::math.pi / 20) * 5.0;
    // Holds the two inputs, the values they must have after the step, and the boxes expected in
    // order.
    struct Case {
        double base_fillet_radius;
        double backlash;
        double corrected_radius;
        double corrected_backlash;
        std::vector<std::string> messages;
    };
    // The limits are the clearance C = 0.125 for the radius and about 0.7854 for the backlash. A
    // radius of 0.2 is lowered to 0.125, whereas a backlash of 0.8 drops to 0 and not to the
    // thickness. When both are too large, the fillet message comes first.
    const Case cases[] = {
        {0.2, 0.0, 0.125, 0.0, {base_fillet_message}},
        {0.125, 0.0, 0.125, 0.0, {}},  // equal passes
        {0.05, 0.8, 0.05, 0.0, {backlash_message}},
        {0.05, 0.5, 0.05, 0.5, {}},
        {0.05, thickness, 0.05, thickness, {}},  // equal passes
        {0.2, 0.8, 0.125, 0.0, {base_fillet_message, backlash_message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "radius " << c.base_fillet_radius << " backlash " << c.backlash);
        recorded.clear();
        // The step writes its corrections back into GearParameters, so both inputs must be set
        // again for every case.
        gear::GearParameters.base_fillet_radius = c.base_fillet_radius;
        gear::GearParameters.backlash = c.backlash;
        ASSERT_EQ(run_with(example_cfg), 0);
        EXPECT_EQ(gear::GearParameters.base_fillet_radius, c.corrected_radius);
        EXPECT_EQ(gear::GearParameters.backlash, c.corrected_backlash);
        EXPECT_EQ(info_texts(), c.messages);
    }
}

// A backlash of 0 is never "corrected" to 0, whatever thickness gear.cfg makes of the tooth; any
// other backlash above it still is.
TEST_F(ConfigStep, ABacklashOfZeroIsNeverCorrected) {
    // P = 0 - 20 / 2 = -10 gives a pitch radius of -5 and a tooth thickness of about -0.7854, so
    // even a backlash of 0 lies above the thickness.
    const std::string negative_pitch =
        "Operation default\ndiametral_pitch default\npressure_angle default\n"
        "P = 0 - N / DP\nA = 1 / DP\nC = 0.25 / DP\nB = 9.147\n";
    for (const double backlash : {0.0, -0.0, 0.1}) {
        SCOPED_TRACE(backlash);
        recorded.clear();
        gear::GearParameters.backlash = backlash;
        ASSERT_EQ(run_with(negative_pitch), 0);
        ASSERT_LT(gear::ToothProportions.pitch_radius, 0.0);
        EXPECT_EQ(gear::GearParameters.backlash, 0.0);
        // Negative zero compares equal to 0.0, so it too must pass without a box; only 0.1 is
        // corrected and reported.
        EXPECT_EQ(info_texts(), backlash == 0.0 ? std::vector<std::string>{}
                                                : std::vector<std::string>{backlash_message});
    }
}

// The fit that the run sequence hands over lowers the radius until the module state is reset;
// after the reset only the clearance limits it again.
TEST_F(ConfigStep, TheResetForgetsTheBaseFilletFit) {
    gear::set_base_fillet_fit([](double) { return 0.01; });
    gear::GearParameters.base_fillet_radius = 0.05;
    ASSERT_EQ(run_with(example_cfg), 0);
    EXPECT_EQ(gear::GearParameters.base_fillet_radius, 0.01);

    gear::reset_module_state_for_testing();
    // The path is given again so that the second run doesn't depend on what the reset leaves of
    // it.
    host::init_host_env(("DSNPath=" + dir.path().string()).c_str());
    gear::GearParameters.base_fillet_radius = 0.05;
    recorded.clear();
    ASSERT_EQ(run_with(example_cfg), 0);
    EXPECT_EQ(gear::GearParameters.base_fillet_radius, 0.05);
    EXPECT_TRUE(info_texts().empty());
}

// Every case must return -1, show exactly one box and leave the earlier proportions alone.
TEST_F(ConfigStep, FailuresAreReportedOnceAndKeepThePreviousProportions) {
    struct Case {
        const char* what;
        std::string cfg;
        double diametral_pitch;
        std::string message;
    };
    const std::string found = "The configuration file " + dir.file("gear.cfg");
    // Copied by range, so the whole array is taken even if it holds a zero byte.
    std::string design(std::begin(host::design_file_magic), std::end(host::design_file_magic));
    design += std::string(example_cfg);  // what follows the magic does not matter
    // The only block is for shaved gears and the loop sets shaved to 0, so no block applies.
    const std::string no_block =
        "Operation shaved\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "C = 0.25 / DP\nB = 9.147\n";
    const std::string no_clearance =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "B = 9.147\n";
    // The line for C exists, but its parenthesis is never closed, so the evaluation fails and C
    // stays without a value.
    const std::string unclosed =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "C = (1 + 0.25 / DP\nB = 9.147\n";
    const std::string lower_case =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\np = N / DP\nA = 1 / DP\n"
        "C = 0.25 / DP\nB = 9.147\n";
    // The NUL of the binary case is added as a counted string, because a plain literal would end
    // before it. That one byte is enough to have an otherwise valid file refused.
    const Case cases[] = {
        {"no block for the gear", no_block, 2.0, not_found_message},
        {"one variable without a line", no_clearance, 2.0, not_found_message},
        {"an empty file", "", 2.0, not_found_message},
        {"a malformed definition", unclosed, 2.0, undefined_message},
        {"a lower-case variable", lower_case, 2.0, undefined_message},
        {"a zero diametral pitch", example_cfg, 0.0, undefined_message},  // P = N / 0
        // A file that is no configuration at all is told for what it is.
        {"a design file", design, 2.0,
         found + " is a design file, not tooth proportions. Exiting."},
        {"a binary file", std::string(example_cfg) + std::string(1, '\0'), 2.0,
         found + " holds binary bytes, not tooth proportions. Exiting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.clear();
        gear::GearParameters.shaved = 0;
        gear::GearParameters.diametral_pitch = c.diametral_pitch;
        // Recognisable values that the example could not produce; finding the 1.0 and the 6
        // afterwards shows that the failed step did not store its results.
        gear::ToothProportions = {1.0, 2.0, 3.0, 4.0, 5.0, 6};
        EXPECT_EQ(run_with(c.cfg), -1);
        EXPECT_EQ(info_texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(recorded.lines().empty());
        EXPECT_EQ(gear::ToothProportions.pitch_radius, 1.0);
        EXPECT_EQ(gear::ToothProportions.tooth_count, 6);
    }
}

// No gear.cfg has been written at this point. Unlike the failures above, this one throws instead
// of returning -1, and its text goes out as a line, not as a box.
TEST_F(ConfigStep, MissingGearCfgAbortsTheRun) {
    EXPECT_THROW((void)gear::read_configuration(), gear::RunAborted);
    EXPECT_EQ(recorded.lines(),
              std::vector<std::string>{"Unable to open gear.cfg file.  Exiting."});
    EXPECT_TRUE(recorded.boxes().empty());

    // A gear.cfg that is there but cannot be opened aborts the same way.
    recorded.clear();
    write_text(dir.file("gear.cfg"), example_cfg);
    // Armed once the file is in place, so the open that fails is the step's own. The second line
    // then gives the reason, which the missing file does not get.
    host::faults::fail_nth_open(1);
    EXPECT_THROW((void)gear::read_configuration(), gear::RunAborted);
    EXPECT_EQ(recorded.lines(),
              (std::vector<std::string>{"Unable to open gear.cfg file.  Exiting.",
                                        "gear.cfg could not be used: Permission denied"}));
}

// Text made of the language's own pieces, shuffled: whatever it holds, the step ends with 0 or
// -1 and a box, never a crash or a hang.
TEST(ConfigStepFromStream, SurvivesScrambledFiles) {
    // Besides whole words, the list has cut-off numbers such as "0x" and "2.5e", values too large
    // for a double, a lone carriage return and a byte outside ASCII.
    const char* pieces[] = {
        "Operation ",
        "default ",
        "shaved ",
        "diametral_pitch ",
        "pressure_angle ",
        "P ",
        "A ",
        "C ",
        "B ",
        "N ",
        "DP ",
        "= ",
        "+ ",
        "- ",
        "* ",
        "/ ",
        "% ",
        "^ ",
        "( ",
        ") ",
        ", ",
        "# ",
        "0x",
        "1 ",
        "20 ",
        "0 ",
        "2.5e",
        ".5 ",
        "1e999 ",
        "\n",
        "\n",
        "\r",
        "\x80",
        "\t",
        "999999999999999999999 ",
        "0.0000000000000000000000001 ",
    };
    // The fixed seed repeats the same sequence in every run, so a failing round can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 400);
    // This test has no fixture, so it installs its own recording front end for the length of the
    // test.
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped(recorded);
    for (int round = 0; round < 500; ++round) {
        gear::reset_module_state_for_testing();
        // The valid heading gets the shuffled text read as part of a block that matches the gear.
        // It also keeps the buffer from being empty, a size that fmemopen may refuse.
        std::string text = "Operation default\ndiametral_pitch default\npressure_angle default\n";
        for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
        std::FILE* stream = ::fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        // The step reads from a stream it does not own; the test opens and closes it.
        const int status = gear::read_configuration_from(stream);
        std::fclose(stream);
        EXPECT_TRUE(status == 0 || status == -1);
        // Fails only for an error status without a box. A status of 0 may come with boxes, since a
        // correction also shows one.
        EXPECT_FALSE(recorded.boxes().empty() && status != 0);
        recorded.clear();
    }
}

}  // namespace
