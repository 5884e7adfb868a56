// The warning about radial feet that standard mates cut into: the cut grows with the mate's
// teeth, the limit and a rack's need follow from it, and a run shows one "Info" box with them,
// writes the gear all the same, and shows none where no mate cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "gear/records.hpp"
#include "gear/tooth/radial_foot.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

using std::numbers::pi;

// The proportions of the shipped gear.cfg, coarse pitch, shaved: addendum 1 / DP, clearance
// 0.35 / DP below the base circle at least, and the root no higher than the standard one.
gear::FootGeometry shipped(int teeth, double dp, double degrees) {
    double c = std::cos(degrees * pi / 180), k = (1 - c) / 2, p = teeth / dp;
    double y = 1 / dp - p * k;
    double clearance = 0.35 / dp + (y + std::fabs(y)) / 2;
    return {teeth, p / 2, p / 2 + 1 / dp, p / 2 * c, clearance, 0.05, 0.05};
}

TEST(RadialFoot, TheCutGrowsWithTheMateAndALimitFollows) {
    gear::FootGeometry g = shipped(12, 2, 20);
    double last = 0;
    for (int mate : {13, 14, 20, 40, 80, 200, 1000}) {
        SCOPED_TRACE(mate);
        double cut = gear::mate_tip_cut(g, mate);
        EXPECT_GE(cut, last);
        last = cut;
    }
    // About what the mesh check measures for 12/80: 0.0036.
    EXPECT_NEAR(gear::mate_tip_cut(g, 80), 0.0036, 0.0002);
    std::optional<gear::FootCutLimit> limit = gear::foot_cut_limit(g, 0);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->largest_clear_mate, 13);
    EXPECT_GT(limit->rack_backlash, gear::mate_tip_cut(g, 1000));
    // Enough backlash, more teeth or a larger pressure angle: no mate cuts. The gear's backlash
    // thins its teeth by half of it, so it takes twice the play a rack needs; as much only halves
    // the cut.
    EXPECT_FALSE(gear::foot_cut_limit(g, 2 * limit->rack_backlash));
    EXPECT_TRUE(gear::foot_cut_limit(g, limit->rack_backlash));
    EXPECT_FALSE(gear::foot_cut_limit(shipped(18, 2, 20), 0));
    EXPECT_FALSE(gear::foot_cut_limit(shipped(12, 2, 25), 0));
    // A root circle at the base circle: no foot to cut.
    gear::FootGeometry no_foot = g;
    no_foot.base_clearance = 0;
    no_foot.base_fillet_radius = 0;
    EXPECT_EQ(gear::mate_tip_cut(no_foot, 1000), 0);
}

// The searches keep what one gear's tries share (the sampled positions, a rack's turn, the mate's
// tip): whichever gear went before, they find what a cut worked out afresh finds, to the bit.
TEST(RadialFoot, TheSearchesFindTheSameWhicheverGearWentBefore) {
    gear::FootGeometry shifted = shipped(12, 2, 20);
    shifted.shift = 0.05;
    shifted.outside_radius += 0.05;
    shifted.base_clearance -= 0.05;
    gear::FootGeometry sharp = shipped(8, 2, 25);
    sharp.fillet_radius = 0;
    const gear::FootGeometry gears[] = {shipped(12, 2, 20), shipped(10, 4, 14.5), shifted, sharp,
                                        shipped(12, 1, 20)};
    struct Found {
        int clear;
        double rack;
        std::optional<double> shift;
    };
    auto search = [](const gear::FootGeometry& g) {
        std::optional<gear::FootCutLimit> limit = gear::foot_cut_limit(g, 0);
        EXPECT_TRUE(limit);
        if (!limit) return Found{};
        EXPECT_EQ(limit->rack_backlash, gear::mate_tip_cut(g, 1000000));
        return Found{limit->largest_clear_mate, limit->rack_backlash,
                     gear::least_clearing_shift(g, 0)};
    };
    std::vector<Found> first;
    for (const gear::FootGeometry& g : gears) first.push_back(search(g));
    for (std::size_t i = std::size(gears); i-- > 0;) {
        SCOPED_TRACE(i);
        const Found again = search(gears[i]);
        EXPECT_EQ(again.clear, first[i].clear);
        EXPECT_EQ(again.rack, first[i].rack);
        EXPECT_EQ(again.shift, first[i].shift);
    }
}

class RadialFootRun : public test_support::ModuleFixture {
  protected:
    int run(int teeth, double backlash, double shift = 0) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Color             \t13\nLayer             \t0\nNum_teeth         \t%d\n"
                      "Diametral_pitch   \t2.000000\nFillet_radius     \t0.050000\n"
                      "Base_fillet_radius\t0.050000\nBacklash          \t%f\n"
                      "Pressure_angle        20.000000\nWhole_gear\n%s",
                      teeth, backlash,
                      shift == 0 ? "" : ("Profile_shift\t" + std::to_string(shift) + "\n").c_str());
        test_support::write_text(dir.path() / "g.gr", text);
        std::string env = environment();
        std::string options = "g.gr g.dsn";
        char* argv[2] = {env.data(), options.data()};
        return gear::cogmaker_entry(argv, &window_);
    }
    int window_ = 0;
};

TEST_F(RadialFootRun, AGearThatMatesCutIntoIsWrittenWithOneInfoBox) {
    run(12, 0);
    const auto boxes = recorded.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Info");
    EXPECT_EQ(boxes[0].text,
              "A 12-tooth gear at 20 degrees is cut into by the tips of standard mates of more "
              "than 13 teeth (a rack included): below its base circle (radius 2.8191) its teeth "
              "have a straight radial foot, and such a mate's tips reach into it, so the pair "
              "binds. The gear is written as asked. To mesh with such a mate, give this gear "
              "a profile shift of at least 0.298 (the least that clears a rack), more teeth or "
              "a larger pressure angle, or give the pair a play of at least 0.006 "
              "(what a rack needs; smaller mates need less): a backlash of that much on each "
              "gear, or of 0.012 on this one alone.");
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);
    EXPECT_GT(test_support::read_bytes(dir.path() / "g.dsn").size(), 1000u);
}

// A pinion shifted by the least shift that clears a rack, as a data file gives it, is warned of
// no more.
TEST_F(RadialFootRun, NoBoxWhereNoMateCutsOrTheBacklashClearsARack) {
    struct Case {
        int teeth;
        double backlash;
        double shift = 0;
    } cases[] = {{18, 0}, {12, 0.012}, {12, 0, 0.298}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth, backlash " + std::to_string(c.backlash) +
                     ", profile shift " + std::to_string(c.shift));
        recorded.clear();
        run(c.teeth, c.backlash, c.shift);
        EXPECT_TRUE(recorded.boxes().empty());
        ASSERT_EQ(recorded.reports().size(), 1u);
        EXPECT_EQ(recorded.reports()[0].status, 0);
    }
}

}  // namespace
