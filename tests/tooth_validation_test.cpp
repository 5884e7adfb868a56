// The check before a gear is generated: every input that cannot make a tooth is refused with
// its message in an error box; workable gears pass. And a design file that could not be
// written in full fails the gear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gear/records.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/front_end.hpp"
#include "support.hpp"
#include "support_gear.hpp"
#include "support_geometry.hpp"

namespace {

// A NaN compares false with any number, so a plain range test such as x <= 0 does not catch it.
// The refusal table puts it in the outside radius to show that it is refused by a check of its
// own.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The functions under test take the gear from global records (ToothProportions, GearParameters,
// AddedInputs), not from arguments. A test therefore starts from the worked gear that SetUp
// writes, changes some fields, calls the check and reads its return value and the error boxes kept
// by the recording front end.
class ToothValidation : public ::testing::Test {
  protected:
    // Declared first, so it is constructed before SetUp writes the global records and destroyed
    // after the other members.
    test_support::ModuleStateGuard state;
    void SetUp() override { gear_support::set_worked_gear(); }
    // Must stay declared before scoped, which is built with a reference to it. Members are
    // destroyed in reverse order, so the recorder outlives its user.
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
};

// These gears lie at or near a limit, or use a less common shape, and must still pass. The changes
// are lambdas without captures, which convert to plain function pointers; they can act on the gear
// because it lives in global records.
TEST_F(ToothValidation, WorkableGearsPass) {
    struct Case {
        const char* name;
        void (*change)();
    } cases[] = {
        {"worked gear", [] {}},
        {"no fillets",
         [] {
             // The tip fillet radius is held in two records, and a workable gear sets both so that
             // they agree. Many of the refusals below change the one in GearParameters alone, and
             // the message then quotes that value.
             gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius = 0;
             gear::GearParameters.base_fillet_radius = 0;
         }},
        {"radius 1e-8 is no tip fillet",
         [] {
             // 1e-8 counts as no fillet and passes, while 1.5e-8 in the refusal table is a fillet
             // too small to be drawn. The two cases bracket the threshold from either side.
             gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius = 1e-8;
         }},
        {"base fillet equal to the clearance",
         [] { gear::GearParameters.base_fillet_radius = 0.125; }},
        {"backlash", [] { gear::GearParameters.backlash = 0.1; }},
        {"root circle above the base circle", [] { gear::ToothProportions.base_clearance = -0.1; }},
        {"root circle above the base circle, no base fillet",
         [] {
             // A negative clearance raises the root circle above the base circle: 4.69846 + 0.1 =
             // 4.79846. The base fillet is then not held to the clearance, since the case before
             // this one passes with a positive fillet radius and a clearance of -0.1.
             gear::ToothProportions.base_clearance = -0.1;
             gear::GearParameters.base_fillet_radius = 0;
         }},
        {"one tooth",
         [] {
             // The tooth count stays at 20 even for a single tooth, because it still sets the
             // angular pitch; whole_gear = 0 is what asks for one tooth.
             gear::ToothProportions.tooth_count = 20;
             gear::GearParameters.whole_gear = 0;
         }},
    };
    // The gear is reset before each change, since a change left in the global records would carry
    // over into the next case, and the boxes are cleared so that the count belongs to this case
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gear_support::set_worked_gear();
        c.change();
        recorded.clear();
        EXPECT_EQ(gear::validate_tooth_geometry(), 0);
        EXPECT_TRUE(recorded.boxes().empty());
    }
}

// Each case spoils the worked gear in one way and expects the full message text, so a change of
// wording or of number format fails here. Numbers appear with up to six significant digits: the
// base radius 4.698463103929543 reads 4.69846. Several cases change further fields so that the
// gear does not also break another rule.
TEST_F(ToothValidation, RefusalsNameTheProblem) {
    struct Case {
        const char* name;
        void (*change)();
        const char* message;
    } cases[] = {
        {"no teeth", [] { gear::ToothProportions.tooth_count = 0; },
         "The number of teeth is 0: a gear needs 1 to 65535 teeth."},
        {"too many teeth", [] { gear::ToothProportions.tooth_count = 70000; },
         "The number of teeth is 70000: a gear needs 1 to 65535 teeth."},
        {"proportion not a number", [] { gear::ToothProportions.outside_radius = nan; },
         "The tooth proportions from gear.cfg are not all numbers (pitch radius 5, outside "
         "radius nan, base radius 4.69846, clearance 0.125)."},
        {"backlash not a number", [] { gear::GearParameters.backlash = INFINITY; },
         "The fillet radius, base fillet radius and backlash must be numbers."},
        {"base radius zero", [] { gear::ToothProportions.base_radius = 0; },
         "The base circle radius 0 from gear.cfg must be greater than 0."},
        {"base circle above the pitch circle", [] { gear::ToothProportions.base_radius = 5.2; },
         "The base circle radius 5.2 must be below the pitch radius 5 and the outside radius "
         "5.5: the involute flank starts on the base circle."},
        {"root circle at the centre",
         [] {
             // The clearance repeats the base radius to its last digit, so the subtraction gives
             // exactly 0 and the message prints 0 instead of a tiny remainder.
             gear::ToothProportions.base_clearance = 4.698463103929543;
             gear::GearParameters.base_fillet_radius = 0;
         },
         "The root circle radius 0 (base radius less the clearance) must be greater than 0."},
        {"negative fillet", [] { gear::GearParameters.fillet_radius = -0.01; },
         "The fillet radius -0.01 must not be negative."},
        {"negative base fillet", [] { gear::GearParameters.base_fillet_radius = -0.01; },
         "The base fillet radius -0.01 must not be negative."},
        {"base fillet above the clearance", [] { gear::GearParameters.base_fillet_radius = 0.2; },
         "The base fillet radius 0.2 exceeds the clearance 0.125 at the base of the tooth."},
        {"backlash eats the tooth", [] { gear::GearParameters.backlash = 1.6; },
         "The backlash 1.6 leaves no tooth at the pitch circle: it must be below 1.5708."},
        // Below the tooth thickness, so the configuration lets it through, yet the flanks meet.
        {"pointed tooth", [] { gear::GearParameters.backlash = 0.7; },
         "The teeth come to a point below the outside circle: the flanks of a tooth meet before "
         "they reach the outside radius 5.5."},
        {"too few teeth for a flat top land",
         [] {
             // Two teeth are each about a quarter turn wide. The half angle at the tip is about
             // 0.783 radians, so the flat top land lies at a height of 5.05 * cos(0.783), about
             // 3.58, well inside the root circle at 4.9 - 0.125 = 4.775.
             gear::ToothProportions.tooth_count = 2;
             gear::ToothProportions.base_radius = 4.9;
             gear::ToothProportions.outside_radius = 5.05;
         },
         "With 2 teeth a tooth is too wide for its flat top land, which would cut into the root "
         "circle: the gear needs more teeth."},
        {"teeth overlap at the base circle",
         [] {
             // Half a tooth at the base circle spans pi/400 + 0.0149 = 0.0228 radians, more than
             // the half pitch pi/200 = 0.0157, so neighbours overlap there. The outside radius
             // drops to 5.02 because teeth this thin would come to a point before 5.5.
             gear::ToothProportions.tooth_count = 200;
             gear::ToothProportions.outside_radius = 5.02;
         },
         "With 200 teeth the flanks of neighbouring teeth meet at radius 4.8802, above the base "
         "circle 4.69846 on which they start. A root circle above that radius would make the "
         "gear: a negative clearance C in gear.cfg, as the shipped gear.cfg gives gears of many "
         "teeth."},
        {"teeth overlap above the root circle",
         [] {
             gear::ToothProportions.tooth_count = 200;
             gear::ToothProportions.outside_radius = 5.02;
             // The root now lies above the base circle but still below the meeting radius 4.8802,
             // so the message names the root circle instead of the base circle.
             gear::ToothProportions.base_clearance = -0.101536896070457;  // root radius 4.8
         },
         "With 200 teeth the flanks of neighbouring teeth meet at radius 4.8802, above the root "
         "circle 4.8: the root circle must lie above that radius. A shallower root in gear.cfg "
         "would make the gear."},
        {"base fillets overlap",
         [] {
             // The fillet 0.1 is within the clearance 0.125, so the width of the tooth space
             // decides. Half the space at the base circle is about 0.01298 radians, and a fillet
             // centred at radius 4.775 + r fits while r / (4.775 + r) stays below the sine of
             // that, which gives r = 0.0628.
             gear::ToothProportions.tooth_count = 100;
             gear::ToothProportions.base_radius = 4.9;
             gear::ToothProportions.outside_radius = 5.1;
             gear::GearParameters.base_fillet_radius = 0.1;
         },
         "The base fillet radius 0.1 is too large for the tooth space: at most 0.0628131 fits."},
        {"base fillets overlap above the base circle",
         [] {
             gear::ToothProportions.base_clearance = -0.1;
             gear::GearParameters.base_fillet_radius = 1.0;
         },
         "The base fillet radius 1 is too large for the tooth space: at most 0.482329 fits."},
        {"base fillet reaches past the tip fillet",
         [] {
             // The root rises to 5.39846, only about 0.076 below the tip fillet's contact at
             // 5.47466. The length of flank left for the base fillet to touch sets the limit here.
             gear::ToothProportions.base_clearance = -0.7;
             gear::GearParameters.base_fillet_radius = 0.2;
         },
         "The base fillet radius 0.2 is too large for the tooth space: at most 0.159996 fits."},
        {"root circle at the outside circle",
         [] {
             gear::ToothProportions.base_clearance = 4.698463103929543 - 5.5;
             gear::GearParameters.base_fillet_radius = 0;
         },
         "The root circle radius 5.5 lies at or above the outside radius 5.5: the teeth would "
         "have no flank."},
        {"root circle above the tip fillet's contact",
         [] {
             // 5.48 lies between the tip fillet's contact at 5.47466 and the outside radius 5.5,
             // so a comparison with the outside circle alone would let it through.
             gear::ToothProportions.base_clearance = 4.698463103929543 - 5.48;
             gear::GearParameters.base_fillet_radius = 0;
         },
         "The root circle radius 5.48 lies at or above the tip fillet's contact with the flank at "
         "radius 5.47466: the teeth would have no flank."},
        {"root circle above the top land",
         [] {
             // The top land is a flat chord, so its height 5.49726 is a little less than the
             // outside radius 5.5. A root at 5.498 falls in that narrow gap. The tip fillet is set
             // to 0 because with one the root would also lie above its contact.
             gear::ToothProportions.base_clearance = 4.698463103929543 - 5.498;
             gear::GearParameters.fillet_radius = 0;
             gear::GearParameters.base_fillet_radius = 0;
         },
         "The root circle radius 5.498 lies at or above the top land at the height 5.49726: the "
         "teeth would have no flank."},
        {"root circle just below the tip fillet's contact",
         [] {
             // The contact is at about 5.4746646, so this root is some 5e-6 below it. It passes
             // the at-or-above test but leaves practically no flank, and both radii print as
             // 5.47466.
             gear::ToothProportions.base_clearance = 4.698463103929543 - 5.47466;
             gear::GearParameters.base_fillet_radius = 0;
         },
         "The root circle radius 5.47466 lies too close to the radius 5.47466 at which the flank "
         "ends: the flank would have no height."},
        {"tip fillet below the base circle", [] { gear::GearParameters.fillet_radius = 0.9; },
         "The fillet radius 0.9 is too large: the tip fillet would reach below the base circle."},
        {"tip fillets overlap", [] { gear::GearParameters.fillet_radius = 0.3; },
         "The fillet radius 0.3 is too large for the tooth: the tip fillets of its two corners "
         "would overlap."},
        {"no flank",
         [] {
             // The base circle must be below both the pitch and the outside radius, so the pitch
             // radius is raised to 5.5 too. The base circle is then below them by a relative
             // 1e-12, enough for that rule but not for a flank.
             gear::ToothProportions.base_radius = 5.5 * (1 - 1e-12);
             gear::ToothProportions.pitch_radius = 5.5;
             gear::GearParameters.fillet_radius = 0;
         },
         "The outside radius 5.5 lies too close to the base circle 5.5: the flank would have no "
         "height."},
        {"tip fillet too small to search for", [] { gear::GearParameters.fillet_radius = 1.5e-8; },
         "The fillet radius 1.5e-08 is too small to be drawn: enter 0 for no tip fillet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gear_support::set_worked_gear();
        c.change();
        recorded.clear();
        EXPECT_EQ(gear::validate_tooth_geometry(), -1);
        // The count is asserted before boxes[0] is read, as indexing an empty vector is undefined.
        // A failed ASSERT leaves the whole test, so later cases do not run.
        const auto boxes = recorded.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].text, c.message);
    }
}

// A tooth wider than its pitch where its flank starts, on a root above the base circle (a very
// large pressure angle, as a large shift can also make it): the polar angle of its base fillet
// wraps past half a turn, and the tooth space is refused all the same, never written with root
// arcs of more than a full turn.
TEST_F(ToothValidation, AToothWiderThanItsPitchAtTheRootIsRefused) {
    // The base and pitch radii give a pressure angle of about 70.3 degrees, where tan(a) - a is
    // about 1.566 radians, against a half pitch of only pi/167 = 0.0188. Measured from the centre
    // line at pi/2, the flank thus starts beyond pi, where atan2 jumps to negative angles.
    gear::ToothProportions.tooth_count = 167;
    gear::ToothProportions.pitch_radius = 8606.9499871117114;
    gear::ToothProportions.outside_radius = 8680.7177864673813;
    gear::ToothProportions.base_radius = 2901.1266148520217;
    gear::ToothProportions.base_clearance = -58.816248704903572;
    gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius = 3.13;
    gear::GearParameters.base_fillet_radius = 0;
    // Teeth over twice the pitch radius, so that the diametral pitch agrees with the radius set
    // above.
    gear::GearParameters.diametral_pitch = 167 / (2 * 8606.9499871117114);
    gear::AddedInputs.profile_shift = 0.6;
    EXPECT_EQ(gear::validate_tooth_geometry(), -1);
    ASSERT_EQ(recorded.boxes().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the radius that follows it open.
    EXPECT_EQ(recorded.boxes()[0].text.rfind(
                  "With 167 teeth the flanks of neighbouring teeth meet at radius ", 0),
              0u)
        << recorded.boxes()[0].text;
}

// One shifted tooth, so wide that its flanks end facing down: the tip fillet's centre lies on the
// flank's side of the centre line, but the flank ends on the near side of it, where an arc from the
// top land would have to turn more than half a turn (it was written ending far from the flank, and
// the outline did not close).
TEST_F(ToothValidation, ATipFilletThatWouldTurnMoreThanHalfATurnIsRefused) {
    // The tooth count is also held in two records, and both are set to describe the same gear.
    gear::GearParameters.num_teeth = gear::ToothProportions.tooth_count = 1;
    gear::ToothProportions.pitch_radius = 197.02357833204303;
    gear::ToothProportions.outside_radius = 608.74497641758876;
    gear::ToothProportions.base_radius = 152.01665506313387;
    gear::ToothProportions.base_clearance = 4.5215121004056016;
    gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius =
        449.05711802896025;
    gear::GearParameters.base_fillet_radius = 0;
    gear::GearParameters.backlash = 0;
    gear::GearParameters.diametral_pitch = 1 / (2 * 197.02357833204303);
    gear::AddedInputs.profile_shift = 0.59803921568627438;
    EXPECT_EQ(gear::validate_tooth_geometry(), -1);
    ASSERT_EQ(recorded.boxes().size(), 1u);
    EXPECT_EQ(recorded.boxes()[0].text,
              "The fillet radius 449.057 is too large for the tooth: the tip fillet would turn "
              "more than half a turn between the top land and the flank.");
}

// The checks evaluate the tooth angles and the involute, but leave the tooth state as they found
// it, whether they pass the gear or refuse it, and so does the search for the largest base
// fillet that fits.
TEST_F(ToothValidation, ChecksLeaveTheToothStateAsTheyFoundIt) {
    // Two cases pass and two are refused, at different checks, so early returns are covered as
    // well as the full run.
    struct Case {
        const char* name;
        double clearance, base_fillet, fillet;
    } cases[] = {
        {"passes", 0.125, 0.05, 0.05},
        {"root above the base circle", -0.1, 0.05, 0.05},
        {"refused for its base fillet", -0.1, 1.0, 0.05},
        {"refused for its tip fillet", 0.125, 0.05, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are the tip fillet and then the base fillet, the reverse of their order in
        // Case.
        gear_support::set_worked_gear(c.fillet, c.base_fillet);
        gear::ToothProportions.base_clearance = c.clearance;
        // The state is given known values and copied after the gear is set up, so a difference can
        // come only from the two calls below.
        gear_support::set_tooth_state(1.0);
        const std::vector<double> before = gear_support::tooth_state();
        (void)gear::validate_tooth_geometry();
        (void)gear::fitting_base_fillet_radius(c.base_fillet);
        // The doubles are compared exactly, so the state has to be put back as saved; a recomputed
        // value with a rounding difference would fail.
        EXPECT_EQ(gear_support::tooth_state(), before);
    }
}

// A larger fillet moves its centre towards the centre line x = 0, from x = -0.144 at radius 0.05.
// The top land runs between the two mirrored centres, so its length reaches zero when they meet.
// The two radii lie just either side of that point.
TEST_F(ToothValidation, TipFilletJustBelowCrossingTheCentreLinePasses) {
    // In the worked gear the fillets meet on the centre line at a radius of about 0.29.
    gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius = 0.28;
    EXPECT_EQ(gear::validate_tooth_geometry(), 0);
    gear::GearParameters.fillet_radius = gear::ToothProportions.tip_fillet_radius = 0.30;
    EXPECT_EQ(gear::validate_tooth_geometry(), -1);
}

TEST_F(ToothValidation, UnwritableDesignFileFailsTheGear) {
    test_support::TempDir dir;
    const std::string path = dir.file("gear.dsn");
    // The file has to exist first, because opening for reading does not create it.
    test_support::write_text(path, "");
    std::FILE* f = std::fopen(path.c_str(), "r");  // every write to it fails
    ASSERT_NE(f, nullptr);
    // The worked gear itself is valid, so the -1 expected below comes from the failed writes and
    // not from a refusal.
    gear::run_state.dsn_stream = f;
    EXPECT_EQ(gear::generate_gear(), -1);
    // The test closes the stream itself, so it relies on generate_gear leaving it open. The global
    // pointer is then cleared so that it does not dangle.
    std::fclose(f);
    gear::run_state.dsn_stream = nullptr;
}

}  // namespace
