// Racks and internal gears made by the module from the shipped gear.cfg, checked against the
// formulas of their proportions through the design-file tool's own reading of them, and meshed
// with pinions by the tool's mesh analysis: the pairs of the user guide mesh with the backlash
// they were made with, close tooth counts and rings of too few teeth interfere, and the note a
// ring is made with agrees with the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dsn/mesh.hpp"
#include "dsn/outline.hpp"
#include "dsn/part_kind.hpp"
#include "gear/part_kind.hpp"
#include "gear/tooth/ring.hpp"
#include "host/host.hpp"
#include "module/gear_preview.hpp"
#include "support_kinds.hpp"

namespace {

using std::numbers::pi;

using gear::PartKind;
using test_support::PartSpec;

class PartKinds : public test_support::PartFixture {
  protected:
    PartSpec rack(int teeth, double backlash = 0, double dp = 2, double degrees = 20) {
        return {teeth, PartKind::rack, backlash, 0.05, dp, degrees};
    }
    PartSpec ring(int teeth, double backlash = 0, double dp = 2, double degrees = 20) {
        return {teeth, PartKind::internal, backlash, 0.05, dp, degrees};
    }
    PartSpec pinion(int teeth, double backlash = 0, double dp = 2, double degrees = 20) {
        return {teeth, PartKind::external, backlash, 0.05, dp, degrees};
    }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& b : recorded.boxes()) texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
};

// The rack's flank angle is the pressure angle, its teeth one circular pitch apart from x = 0,
// its tips the addendum above the pitch line and its roots the dedendum below (shaved: 1.35/DP),
// each tooth thinned by half the backlash on the pitch line.
TEST_F(PartKinds, RacksHaveTheProportionsOfTheirSystem) {
    struct Case {
        int teeth;
        double dp, degrees, backlash;
    } cases[] = {{30, 2, 20, 0}, {12, 2, 14.5, 0.02}, {40, 24, 25, 0.001}, {6, 1, 20, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth at DP " + std::to_string(c.dp));
        PartSpec spec = rack(c.teeth, c.backlash, c.dp, c.degrees);
        spec.fillets = 0.1 / c.dp;
        const std::string file = make_file(spec);
        ASSERT_EQ(recorded.reports().back().status, 0) << box_texts().back();
        const dsn::Drawing d = dsn::read_file(file);
        const dsn::Outline o = dsn::analyse_outline(d);
        EXPECT_TRUE(o.closed());
        EXPECT_EQ(o.chains.size(), 1u);
        const dsn::PartFacts f = dsn::recognise_part(d);
        ASSERT_TRUE(f.rack);
        const double pitch = pi / c.dp;
        const double dedendum = c.dp < 20 ? 1.35 / c.dp : 1.35 / c.dp + 0.002;
        EXPECT_EQ(f.rack->teeth, c.teeth);
        EXPECT_NEAR(f.rack->pitch, pitch, 1e-12);
        EXPECT_NEAR(f.rack->first_tooth, 0, 1e-12);
        EXPECT_NEAR(f.rack->flank_angle, c.degrees * pi / 180, 1e-9);
        EXPECT_NEAR(f.rack->tip_line, 1 / c.dp, 1e-9);
        EXPECT_NEAR(f.rack->root_line, -dedendum, 1e-9);
        EXPECT_NEAR(f.rack->datum_thickness, pitch / 2 - c.backlash / 2, 1e-9);
        // The back edge lies 3/DP below the roots.
        EXPECT_NEAR(o.smallest_radius, 0, 1e-9 + pitch);
    }
}

// The ring's tips lie at the pitch radius less the addendum, raised where the involute of its
// smallest pinion needs it; its roots at the pitch radius plus the external gear's dedendum (the
// root line across each space lies a hair inside that circle); the rim 3/DP outside the roots.
TEST_F(PartKinds, RingsHaveTheProportionsOfTheirSystem) {
    struct Case {
        int teeth;
        double degrees;
        int smallest_pinion;
    } cases[] = {{60, 20, 18}, {30, 20, 18}, {120, 14.5, 32}, {40, 25, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth at " + std::to_string(c.degrees));
        const dsn::Drawing d = make(ring(c.teeth, 0, 2, c.degrees));
        ASSERT_EQ(recorded.reports().back().status, 0);
        const dsn::Outline o = dsn::analyse_outline(d);
        EXPECT_TRUE(o.closed());
        EXPECT_EQ(o.chains.size(), 2u);
        const dsn::PartFacts f = dsn::recognise_part(d);
        ASSERT_TRUE(f.ring);
        const double rp = c.teeth / 4.0, rb = rp * std::cos(c.degrees * pi / 180);
        const double dedendum = 0.675;
        // Where the line of action of the smallest pinion touches its base circle.
        const double a = (c.teeth - c.smallest_pinion) / 4.0;
        const double clear = std::hypot(rb, a * std::sin(c.degrees * pi / 180));
        EXPECT_EQ(f.ring->teeth, c.teeth);
        EXPECT_NEAR(f.ring->tip_radius, std::max(rp - 0.5, clear), 1e-6);
        EXPECT_GE(f.ring->tip_radius, rb);
        EXPECT_LT(f.ring->root_radius, rp + dedendum + 1e-9);
        EXPECT_GT(f.ring->root_radius, rp + dedendum - 1e-3);
        EXPECT_NEAR(f.ring->rim_radius, rp + dedendum + 1.5, 1e-9);
        EXPECT_EQ(gear::smallest_ring_pinion(rp, rb), c.smallest_pinion);
    }
}

// A rack of 30 teeth and a ring of 60 mesh with a 20-tooth pinion at their default centre
// distances, which are the standard ones whatever the backlash, with the backlash of both parts
// and nothing else, and no interference.
TEST_F(PartKinds, TheGuidesPairsMeshWithTheBacklashTheyWereMadeWith) {
    struct Case {
        PartSpec mate;
        double backlash;
    } cases[] = {{rack(30), 0}, {rack(30, 0.01), 0.01}, {ring(60), 0}, {ring(60, 0.01), 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mate.kind == PartKind::rack ? "rack" : "ring") + " backlash " +
                     std::to_string(c.backlash));
        const dsn::Drawing p = make(pinion(20, c.backlash));
        const dsn::Drawing g = make(c.mate);
        const double standard = c.mate.kind == PartKind::rack ? 5.0 : 10.0;
        const std::optional<double> d = dsn::default_centre_distance(p, g);
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, standard, 1e-7);
        const dsn::MeshReport r = dsn::analyse_mesh(p, g, {*d, 100});
        EXPECT_TRUE(r.meshes());
        EXPECT_NEAR(r.backlash_mean, c.backlash, 2e-6);
        EXPECT_NEAR(r.operating_pressure_angle, 20 * pi / 180, 1e-7);
        EXPECT_LT(r.error_forward, 5e-6);
        EXPECT_GT(r.contact_ratio, 1.4);
        EXPECT_GT(r.pinion_tip_clearance, 0.1);
        EXPECT_GT(r.gear_tip_clearance, 0.1);
        if (c.mate.kind == PartKind::internal) {
            EXPECT_TRUE(r.assembly.clear);
        }
    }
}

// A profile shift moves a rack's teeth up by the shift and widens them on the pitch line by
// 2 x tan(angle) / DP; a ring's profile moves out, away from its centre, and its spaces widen as
// much. A pinion shifted as its ring meshes at the standard distance, and one shifted by x on an
// unshifted rack x / DP further out, both with no play, and both are where dsn mesh places them
// when no distance is given (the pinion's file states its shift).
TEST_F(PartKinds, ShiftedRacksAndRingsMeshWithShiftedPinions) {
    PartSpec shifted_rack = rack(30);
    shifted_rack.shift = 0.5;
    const dsn::PartFacts f = dsn::recognise_part(make(shifted_rack));
    ASSERT_TRUE(f.rack);
    EXPECT_NEAR(f.rack->tip_line, 0.75, 1e-9);
    EXPECT_NEAR(f.rack->root_line, -0.425, 1e-9);
    EXPECT_NEAR(f.rack->datum_thickness, pi / 4 + 0.5 * std::tan(20 * pi / 180), 1e-9);

    PartSpec p = pinion(20);
    p.shift = 0.3;
    PartSpec g = ring(60);
    g.shift = 0.3;
    const dsn::Drawing pd = make(p);
    struct Case {
        dsn::Drawing mate;
        double distance;
    } cases[] = {{make(g), 10.0}, {make(rack(30)), 5.15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const std::optional<double> placed = dsn::default_centre_distance(pd, c.mate);
        ASSERT_TRUE(placed);
        EXPECT_NEAR(*placed, c.distance, 1e-7);
        const dsn::MeshReport r = dsn::analyse_mesh(pd, c.mate, {c.distance, 60});
        EXPECT_TRUE(r.meshes());
        EXPECT_NEAR(r.backlash_mean, 0, 2e-6);
        EXPECT_GT(r.pinion_tip_clearance, 0.1);
        EXPECT_GT(r.gear_tip_clearance, 0.1);
    }
}

// A 12-tooth pinion, far below the smallest pinion the ring is drawn for, meshes in a 40-tooth
// ring at the standard distance when its root is generated (undercut as a rack cuts it), and
// its radial feet are cut into by the ring's tips when they are not.
TEST_F(PartKinds, AGeneratedTwelveToothPinionMeshesInAFortyToothRing) {
    const dsn::Drawing g = make(ring(40));
    for (bool generated : {true, false}) {
        SCOPED_TRACE(generated);
        PartSpec p = pinion(12);
        p.generated_root = generated;
        const dsn::Drawing pd = make(p);
        const std::optional<double> d = dsn::default_centre_distance(pd, g);
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, 7.0, 1e-7);
        const dsn::MeshReport r = dsn::analyse_mesh(pd, g, {*d, 60});
        EXPECT_EQ(r.meshes(), generated) << r.backlash_min;
    }
}

// Close tooth counts strike tip against tip; a ring only a little larger than its pinion cannot
// be put together radially; the note a ring is made with names the largest pinion that fits it,
// and that pinion meshes.
TEST_F(PartKinds, CloseToothCountsInterfereAndTheRingsNoteAgreesWithTheMesh) {
    {
        const dsn::Drawing p = make(pinion(28));
        const dsn::Drawing g = make(ring(30));
        const dsn::MeshReport r = dsn::analyse_mesh(p, g, {0.5, 40});
        EXPECT_FALSE(r.meshes());
        ASSERT_FALSE(r.interference.empty());
        EXPECT_NE(r.interference.front().kind.find("tip interference"), std::string::npos);
        EXPECT_FALSE(r.assembly.clear);
    }
    recorded.clear();
    const dsn::Drawing g = make(ring(40));
    const int difference = gear::least_tooth_difference();
    const std::vector<std::string> boxes = box_texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "Info: Internal gear of 40 teeth: pinions of 18 to " +
                                 std::to_string(40 - difference) +
                                 " teeth fit it. Its tips, at radius 9.58336, keep out of the "
                                 "involute of pinions of 18 teeth or more; the tips of a pinion "
                                 "with fewer than " +
                                 std::to_string(difference) +
                                 " teeth less than the ring strike the ring's tips.");
    for (int teeth : {18, 40 - difference}) {
        SCOPED_TRACE(teeth);
        const dsn::Drawing p = make(pinion(teeth));
        const dsn::MeshReport r = dsn::analyse_mesh(p, g, {(40 - teeth) / 4.0, 60});
        EXPECT_TRUE(r.meshes()) << r.backlash_min;
    }
    // A 20-tooth pinion in a ring of 24 teeth, too small for it.
    const dsn::Drawing small = make(ring(24));
    const dsn::Drawing p = make(pinion(20));
    const dsn::MeshReport r = dsn::analyse_mesh(p, small, {1.0, 40});
    EXPECT_FALSE(r.meshes());
}

// What cannot be made is refused with its reason, and a root fillet too large for a rack's
// tooth space is lowered to what fits, with the base fillet's Info box.
TEST_F(PartKinds, RefusalsAndCorrections) {
    make_file(ring(18));
    EXPECT_EQ(recorded.reports().back().status, -1);
    EXPECT_EQ(box_texts().back(),
              "Error: An internal gear of 18 teeth is smaller than its smallest pinion: an "
              "internal gear of this pressure angle needs more than 18 teeth.");
    recorded.clear();
    PartSpec big_tip = rack(10);
    big_tip.fillets = 0.4;
    make_file(big_tip);
    EXPECT_EQ(recorded.reports().back().status, -1);
    EXPECT_EQ(box_texts().back(),
              "Error: The fillet radius 0.4 is too large for the rack's tooth: the tip fillets of "
              "its two corners would overlap.");
    recorded.clear();
    // The two root fillets of a tooth space meet in its middle at a radius of
    // ((p/2 - s/2) cos a - d sin a) / (1 - sin a), 0.209965 for DP 2 at 20 degrees.
    PartSpec big_root = rack(10);
    big_root.fillets = 0.3;
    make_file(big_root);
    EXPECT_EQ(recorded.reports().back().status, 0);
    ASSERT_FALSE(box_texts().empty());
    EXPECT_EQ(box_texts().front(),
              "Info: Base fillet radius too large for the tooth space. Set to 0.209965.");
}

// One tooth of a rack is one tooth: its flanks, fillets, top land and the root line to the
// next tooth, an open profile.
TEST_F(PartKinds, OneToothOfARackIsOneTooth) {
    PartSpec s = rack(30);
    s.whole = false;
    const dsn::Drawing d = make(s);
    EXPECT_EQ(d.records.size(), 8u);
    EXPECT_FALSE(dsn::analyse_outline(d).closed());
}

// The dialog's preview draws a rack along its pitch line and a ring within its rim, with their
// own figures and the ring's note.
TEST_F(PartKinds, ThePreviewDrawsRacksAndRings) {
    struct Case {
        PartKind kind;
        const char* figures;
    } cases[] = {
        {PartKind::rack,
         "Pitch 1.5708   Addendum 0.5   Dedendum 0.675   Thickness on pitch line 0.785398"},
        {PartKind::internal, "Tip dia. 29.0914   Root dia. 31.35   Rim dia. 34.35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        gear::GearParameterRecord values = gear::initial_parameters;
        values.num_teeth = c.kind == PartKind::rack ? 30 : 60;
        gear::AddedInputRecord added = gear::initial_added_inputs;
        added.part_kind = c.kind;
        const std::string env = environment(true);
        host::init_host_env(env.c_str());
        dialog::CPicture picture;
        gear::draw_gear_preview(values, added, picture);
        ASSERT_FALSE(picture.notes.empty());
        EXPECT_EQ(picture.notes.front(), c.figures);
        EXPECT_GT(picture.paths.size(), 30u);
        EXPECT_EQ(gear::AddedInputs.part_kind, PartKind::external);
        if (c.kind == PartKind::internal) {
            EXPECT_NE(picture.notes.back().find("Internal gear of 60 teeth"), std::string::npos);
            // The rim is in the view.
            EXPECT_GE(picture.view_max.x, 17.175);
        } else {
            EXPECT_GE(picture.view_max.x, 46.3);
        }
    }
}

}  // namespace
