// The one snapshot of the module state: it puts back every record and the state of every
// subsystem the module links, whatever the stages did to them while it was held.
#include "gear/module_state.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gear/config/config_scanner.hpp"
#include "gear/config/configuration.hpp"
#include "gear/data_file.hpp"
#include "gear/records.hpp"
#include "module/options.hpp"
#include "support.hpp"
#include "support_gear.hpp"

namespace {

constexpr char proportions_cfg[] =
    "Operation default\ndiametral_pitch default\npressure_angle default\n"
    "P = N / DP\nA = 1 / DP\nC = 0.25 / DP\nB = 9.147\n";

// The configuration step over proportions_cfg, for the initial added inputs; the base fillet
// radius it leaves shows whether a fit is set (the fit below lowers 0.05 to 0.01, the clearance
// alone does not).
double base_fillet_after_configuration() {
    char text[sizeof proportions_cfg];
    std::memcpy(text, proportions_cfg, sizeof text);
    std::FILE* stream = fmemopen(text, sizeof text - 1, "r");
    EXPECT_NE(stream, nullptr);
    const gear::GearParameterRecord kept = gear::GearParameters;
    const gear::AddedInputRecord kept_added = gear::AddedInputs;
    gear::GearParameters.base_fillet_radius = 0.05;
    gear::AddedInputs = gear::initial_added_inputs;
    EXPECT_EQ(gear::read_configuration_from(stream), 0);
    std::fclose(stream);
    const double radius = gear::GearParameters.base_fillet_radius;
    gear::GearParameters = kept;
    gear::AddedInputs = kept_added;
    return radius;
}

class ModuleSnapshot : public test_support::ModuleFixture {};

// Every value is set away from its value at load; within the snapshot the reset puts all of them
// back to load, and when the snapshot goes each is again what it was when it was made.
TEST_F(ModuleSnapshot, PutsBackEveryRecordAndEverySubsystemsState) {
    gear::GearParameters.num_teeth = 33;
    gear::copy_file_name(gear::GearParameters.data_file, "missing.gr");
    gear::AddedInputs.profile_shift = 0.25;
    gear::AddedInputs.part_kind = gear::PartKind::rack;
    gear::run_state.data_file_line = 7;
    gear::ToothProportions.pitch_radius = 4.5;
    gear::math.tolerance = 1e-3;
    gear_support::set_tooth_state(1.0);
    char scanned[] = "A = 1 / DP";
    gear::set_scan_text(scanned);
    gear::ConfigToken token{};
    ASSERT_EQ(gear::scan_token(token, nullptr), 0);
    const int scanned_to = gear::scan_pos;
    gear::set_base_fillet_fit([](double) { return 0.01; });
    ASSERT_EQ(gear::read_gear_data_file(), -1);
    const std::string read_error = gear::data_file_error();
    ASSERT_FALSE(read_error.empty());
    std::string env = "DSNPath=" + dir.path().string(), options = "named.gr";
    char* argv[2] = {env.data(), options.data()};
    ASSERT_EQ(gear::read_options(2, argv), 0);
    ASSERT_TRUE(gear::options_named_data_file());

    const gear::GearParameterRecord parameters = gear::GearParameters;
    const gear::AddedInputRecord added = gear::AddedInputs;
    const gear::ToothProportionRecord proportions = gear::ToothProportions;
    const std::vector<double> tooth = gear_support::tooth_state();
    {
        const gear::ModuleSnapshot snapshot;
        gear::reset_module_state_for_testing();
        ASSERT_EQ(gear::GearParameters.num_teeth, 20);
        ASSERT_EQ(gear::base_angle, 0.0);
        ASSERT_EQ(gear::scan_pos, 0);
        ASSERT_EQ(gear::data_file_error(), "");
        ASSERT_FALSE(gear::options_named_data_file());
        ASSERT_EQ(base_fillet_after_configuration(), 0.05);
    }
    EXPECT_EQ(std::memcmp(&parameters, &gear::GearParameters, sizeof parameters), 0);
    EXPECT_EQ(std::memcmp(&added, &gear::AddedInputs, sizeof added), 0);
    EXPECT_EQ(gear::run_state.data_file_line, 7);
    EXPECT_EQ(std::memcmp(&proportions, &gear::ToothProportions, sizeof proportions), 0);
    EXPECT_EQ(gear::math.tolerance, 1e-3);
    EXPECT_EQ(gear_support::tooth_state(), tooth);
    EXPECT_EQ(gear::scan_text, scanned);
    EXPECT_EQ(gear::scan_pos, scanned_to);
    EXPECT_EQ(gear::data_file_error(), read_error);
    EXPECT_TRUE(gear::options_named_data_file());
    gear::set_math_constants();
    EXPECT_EQ(base_fillet_after_configuration(), 0.01);
}

}  // namespace
