// The shipped gear.cfg: it reads whole with the reader's own line limit, and the proportions it
// gives make gears that mesh with standard gears: the flank starts on the true base circle, the
// root circle is the lower of the standard root circle and one standard clearance below the base
// circle, and a standard mating gear's tip clears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "gear/config/configuration.hpp"
#include "gear/records.hpp"
#include "support.hpp"

namespace {

const std::string shipped_cfg = test_support::source_path("data/gear.cfg");

TEST(ShippedGearCfg, EveryLineFitsOneRead) {
    std::istringstream text(test_support::read_text(shipped_cfg));
    ASSERT_FALSE(text.str().empty());
    std::string line;
    int number = 0;
    while (std::getline(text, line)) {
        ++number;
        // A line and its newline must fit the 98 characters of one read, or the rest of it
        // would be read as a line of its own.
        EXPECT_LE(line.size() + 1, 98u) << "line " << number;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << number;
    }
}

class ShippedProportions : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        host::init_host_env(("DSNPath=" + test_support::source_path("data")).c_str());
    }
};

// The standard tooth depths below the pitch circle, in inches.
struct Standard {
    double dedendum;
    double clearance;
};

Standard standard_for(double pitch, double angle, bool shaved) {
    if (pitch >= 20) {
        return shaved ? Standard{1.35 / pitch + 0.002, 0.35 / pitch + 0.002}
                      : Standard{1.2 / pitch + 0.002, 0.2 / pitch + 0.002};
    }
    if (shaved) return {1.35 / pitch, 0.35 / pitch};
    if (angle == 14.5) return {1.157 / pitch, 0.157 / pitch};
    return {1.25 / pitch, 0.25 / pitch};
}

TEST_F(ShippedProportions, RootCircleFollowsTheStandardsAndClearsTheMatingTip) {
    const double pitches[] = {1, 4, 12.5, 19.9, 20, 48, 120};
    const double angles[] = {14.5, 20, 25};
    const int teeth[] = {7, 12, 20, 30, 40, 64, 100, 250};
    int roots_at_standard = 0;  // both sides of the rule are met
    int roots_below_standard = 0;
    for (int shaved : {0, 1}) {
        for (double pitch : pitches) {
            for (double angle : angles) {
                for (int n : teeth) {
                    SCOPED_TRACE(testing::Message() << "shaved " << shaved << " DP " << pitch
                                                    << " angle " << angle << " N " << n);
                    gear::reset_module_state_for_testing();
                    gear::GearParameters.shaved = shaved;
                    gear::GearParameters.diametral_pitch = pitch;
                    gear::GearParameters.pressure_angle = angle;
                    gear::GearParameters.num_teeth = n;
                    ASSERT_EQ(gear::read_configuration(), 0);

                    const gear::ToothProportionRecord& t = gear::ToothProportions;
                    const double pitch_radius = n / pitch / 2;
                    const double true_base =
                        pitch_radius * std::cos(angle * std::numbers::pi / 180);
                    const double tolerance = 1e-11 * pitch_radius;
                    EXPECT_NEAR(t.pitch_radius, pitch_radius, tolerance);
                    EXPECT_NEAR(t.outside_radius, pitch_radius + 1 / pitch, tolerance);
                    EXPECT_NEAR(t.base_radius, true_base, tolerance);

                    const Standard s = standard_for(pitch, angle, shaved != 0);
                    const double standard_root = pitch_radius - s.dedendum;
                    const double root = t.base_radius - t.base_clearance;
                    EXPECT_NEAR(root, std::min(standard_root, true_base - s.clearance), tolerance);
                    EXPECT_LT(root, t.base_radius);
                    EXPECT_LT(root, pitch_radius - 1 / pitch);  // the mating gear's tip
                    if (true_base - s.clearance < standard_root) {
                        ++roots_below_standard;
                    } else {
                        ++roots_at_standard;
                    }
                }
            }
        }
    }
    EXPECT_GT(roots_at_standard, 0);
    EXPECT_GT(roots_below_standard, 0);
}

TEST_F(ShippedProportions, PressureAngleWithoutItsCosineIsNotFound) {
    for (double angle : {22.5, 30.0}) {
        recorded.clear();
        gear::GearParameters.pressure_angle = angle;
        EXPECT_EQ(gear::read_configuration(), -1);
        const auto boxes = recorded.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "Configuration for selected diametral pitch and pressure angle \n"
                  "not found in gear.cfg file. Exiting.");
    }
}

}  // namespace
