// The configuration step: gear.cfg opened along DSNPath, the proportions derived from P, A, C
// and B, the two corrections and their order, the two failures, and the abort when gear.cfg
// cannot be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gear/abort.hpp"
#include "gear/config_values.hpp"
#include "gear/configuration.hpp"
#include "gear/records.hpp"
#include "gear/tooth.hpp"
#include "support.hpp"

namespace {

using host::RecordingFrontEnd;
using test_support::write_text;

constexpr const char* base_fillet_message =
    "Base fillet radius exceeds clearance. Set to clearance at base of the tooth.";
constexpr const char* backlash_message = "Backlash exceeds tooth thickness. Set to 0.0";
constexpr const char* not_found_message =
    "Configuration for selected diametral pitch and pressure angle \n"
    "not found in gear.cfg file. Exiting.";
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
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

class ConfigStep : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        host::init_host_env(("DSNPath=" + dir.path().string()).c_str());
    }

    int run_with(const std::string& cfg) {
        write_text(dir.file("gear.cfg"), cfg);
        const int before = open_descriptors();
        const int status = gear::read_configuration();
        EXPECT_EQ(open_descriptors(), before) << "gear.cfg is left open";
        return status;
    }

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
    struct Case {
        double base_fillet_radius;
        double backlash;
        double corrected_radius;
        double corrected_backlash;
        std::vector<std::string> messages;
    };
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
        gear::GearParameters.base_fillet_radius = c.base_fillet_radius;
        gear::GearParameters.backlash = c.backlash;
        ASSERT_EQ(run_with(example_cfg), 0);
        EXPECT_EQ(gear::GearParameters.base_fillet_radius, c.corrected_radius);
        EXPECT_EQ(gear::GearParameters.backlash, c.corrected_backlash);
        EXPECT_EQ(info_texts(), c.messages);
    }
}

// The base fillet is corrected to one the tooth can have: never to a value that the tooth's own
// checks then refuse. On a root circle at or below the base circle it is the smaller of the
// clearance and the largest fillet that fits the tooth space; above the base circle (a negative
// clearance) the largest that fits. The new value is named in the box, and the next larger
// value of its six digits would not fit.
TEST_F(ConfigStep, BaseFilletIsCorrectedToTheLargestThatFits) {
    const std::string shipped = test_support::read_text(test_support::source_path("data/gear.cfg"));
    const std::string fit_prefix = "Base fillet radius too large for the tooth space. Set to ";
    enum Expect { unchanged, to_clearance, to_fit };
    struct Case {
        const char* name;
        int teeth;
        double pitch;
        int shaved;
        double base_fillet, backlash;
        Expect expect;
        bool backlash_message = false;
        double fillet = 0.05;
    } cases[] = {
        // The shaved example gear: its clearance 0.373 does not fit its tooth space.
        {"20 teeth, shaved, above the clearance", 20, 2.0, 1, 0.5, 0.0, to_fit},
        // The example gear at DP 20, its tip fillet scaled to the pitch (0.05 there is too large
        // for the tooth and refused on its own).
        {"20 teeth, shaved, DP 20", 20, 20.0, 1, 0.05, 0.0, to_fit, false, 0.005},
        {"40 teeth, the clearance fits", 40, 2.0, 0, 0.05, 0.0, to_clearance},
        {"20 teeth, fits", 20, 2.0, 0, 0.05, 0.0, unchanged},
        {"200 teeth, root above the base circle", 200, 2.0, 0, 0.5, 0.0, to_fit},
        {"200 teeth, fits", 200, 2.0, 0, 0.05, 0.0, unchanged},
        {"200 teeth, no fillet", 200, 2.0, 0, 0.0, 0.0, unchanged},
        // The fillet must fit the tooth that the backlash check leaves: one without backlash.
        {"200 teeth, both corrections", 200, 2.0, 0, 0.5, 1.0, to_fit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gear::reset_module_state_for_testing();
        gear::GearParameters.num_teeth = c.teeth;
        gear::GearParameters.diametral_pitch = c.pitch;
        gear::GearParameters.shaved = c.shaved;
        gear::GearParameters.base_fillet_radius = c.base_fillet;
        gear::GearParameters.backlash = c.backlash;
        gear::GearParameters.fillet_radius = c.fillet;
        recorded.clear();
        ASSERT_EQ(run_with(shipped), 0);
        const double clearance = gear::ToothProportions.base_clearance;
        const double radius = gear::GearParameters.base_fillet_radius;
        std::vector<std::string> texts = info_texts();
        if (c.backlash_message) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), backlash_message);
            texts.pop_back();
        }
        switch (c.expect) {
            case unchanged:
                EXPECT_EQ(radius, c.base_fillet);
                EXPECT_TRUE(texts.empty());
                break;
            case to_clearance:
                EXPECT_EQ(radius, clearance);
                EXPECT_EQ(texts, std::vector<std::string>{base_fillet_message});
                break;
            case to_fit: {
                ASSERT_EQ(texts.size(), 1u);
                ASSERT_EQ(texts[0].rfind(fit_prefix, 0), 0u) << texts[0];
                EXPECT_EQ(std::strtod(texts[0].c_str() + fit_prefix.size(), nullptr), radius);
                EXPECT_LT(radius, c.base_fillet);
                if (clearance >= 0) {
                    EXPECT_LT(radius, clearance);
                }
                EXPECT_GT(radius, 0.0);
                break;
            }
        }
        // The tooth's checks take the value, and refuse one a digit larger.
        recorded.clear();
        EXPECT_EQ(gear::validate_tooth_geometry(), 0)
            << (recorded.boxes().empty() ? "" : recorded.boxes().back().text);
        if (c.expect == to_fit) {
            gear::GearParameters.base_fillet_radius = radius * (1 + 2e-5);
            EXPECT_EQ(gear::validate_tooth_geometry(), -1);
        }
    }
}

TEST_F(ConfigStep, FailuresAreReportedOnceAndKeepThePreviousProportions) {
    struct Case {
        const char* what;
        std::string cfg;
        double diametral_pitch;
        const char* message;
    };
    const std::string no_block =
        "Operation shaved\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "C = 0.25 / DP\nB = 9.147\n";
    const std::string no_clearance =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "B = 9.147\n";
    const std::string unclosed =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\nP = N / DP\nA = 1 / DP\n"
        "C = (1 + 0.25 / DP\nB = 9.147\n";
    const std::string lower_case =
        "Operation default\ndiametral_pitch default\n"
        "pressure_angle default\np = N / DP\nA = 1 / DP\n"
        "C = 0.25 / DP\nB = 9.147\n";
    const Case cases[] = {
        {"no block for the gear", no_block, 2.0, not_found_message},
        {"one variable without a line", no_clearance, 2.0, not_found_message},
        {"an empty file", "", 2.0, not_found_message},
        {"a malformed definition", unclosed, 2.0, undefined_message},
        {"a lower-case variable", lower_case, 2.0, undefined_message},
        {"a zero diametral pitch", example_cfg, 0.0, undefined_message},  // P = N / 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.clear();
        gear::GearParameters.shaved = 0;
        gear::GearParameters.diametral_pitch = c.diametral_pitch;
        gear::ToothProportions = {1.0, 2.0, 3.0, 4.0, 5.0, 6};
        EXPECT_EQ(run_with(c.cfg), -1);
        EXPECT_EQ(info_texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(recorded.lines().empty());
        EXPECT_EQ(gear::ToothProportions.pitch_radius, 1.0);
        EXPECT_EQ(gear::ToothProportions.tooth_count, 6);
    }
}

TEST_F(ConfigStep, MissingGearCfgAbortsTheRun) {
    EXPECT_THROW((void)gear::read_configuration(), gear::RunAborted);
    EXPECT_EQ(recorded.lines(),
              std::vector<std::string>{"Unable to open gear.cfg file.  Exiting."});
    EXPECT_TRUE(recorded.boxes().empty());

    // A gear.cfg that is there but cannot be opened aborts the same way.
    recorded.clear();
    write_text(dir.file("gear.cfg"), example_cfg);
    host::faults::fail_nth_open(1);
    EXPECT_THROW((void)gear::read_configuration(), gear::RunAborted);
    EXPECT_EQ(recorded.lines(),
              std::vector<std::string>{"Unable to open gear.cfg file.  Exiting."});
}

// Text made of the language's own pieces, shuffled: whatever it holds, the step ends with 0 or
// -1 and a box, never a crash or a hang.
TEST(ConfigStepFromStream, SurvivesScrambledFiles) {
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
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 400);
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped(recorded);
    for (int round = 0; round < 500; ++round) {
        gear::reset_module_state_for_testing();
        std::string text = "Operation default\ndiametral_pitch default\npressure_angle default\n";
        for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
        std::FILE* stream = ::fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        const int status = gear::read_configuration_from(stream);
        std::fclose(stream);
        EXPECT_TRUE(status == 0 || status == -1);
        EXPECT_FALSE(recorded.boxes().empty() && status != 0);
        recorded.clear();
    }
}

}  // namespace
