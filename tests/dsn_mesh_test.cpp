// The mesh analysis against independent oracles: gears whose flanks are exact involutes built
// here (not by the module) mesh with the backlash that the tooth thickness formula gives and no
// transmission error; a mate of another pressure angle does not; a mate whose tips cut into a
// radial foot is reported with the radii of the cut; the gears that the module makes from the
// shipped gear.cfg mesh; and the generator's radial-foot rule agrees with the analysis on pairs
// either side of its limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsn/mesh.hpp"
#include "dsn/mesh_internal.hpp"
#include "dsn/reader.hpp"
#include "dsn_builder.hpp"
#include "gear/records.hpp"
#include "gear/tooth/radial_foot.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"
#include "support_involute.hpp"

namespace {

using std::numbers::pi;

// Under the sanitizers a mesh of 200 steps costs some thirty times as much; the table of the
// radial-foot rule then takes two of its rows, which run the same code.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

using dsn::Point;
using test_support::Built;
using test_support::GearSpec;
using test_support::involute_gear;

TEST(DsnMesh, ExactInvolutePairsMeshWithTheBacklashOfTheirToothThickness) {
    struct Case {
        const char* name;
        GearSpec pinion, gear;
        double extra_distance;
    } cases[] = {
        {"20/35 at 20 degrees", {20, 2, 20}, {35, 2, 20}, 0},
        {"20/35 with 0.01 on each", {20, 2, 20, 0.01}, {35, 2, 20, 0.01}, 0},
        {"40/60 at 14.5 degrees", {40, 2, 14.5}, {60, 2, 14.5}, 0},
        {"17/51 at 25 degrees, pulled apart", {17, 4, 25, 0.002, 1.6}, {51, 4, 25, 0, 2.6}, 0.01},
        {"one gear twice", {24, 8, 20}, {24, 8, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built p = involute_gear(c.pinion), g = involute_gear(c.gear);
        double d = p.pitch_radius + g.pitch_radius + c.extra_distance;
        dsn::MeshReport r = dsn::analyse_mesh(p.drawing, g.drawing, {d, 60});
        const double r1 = r.pinion.operating_pitch_radius;
        EXPECT_EQ(r.pinion.tooth_count, c.pinion.teeth);
        EXPECT_EQ(r.gear.tooth_count, c.gear.teeth);
        EXPECT_NEAR(r.pinion.base_radius, p.base_radius, 1e-12 * r1);
        EXPECT_NEAR(r.gear.base_radius, g.base_radius, 1e-12 * r1);
        double b = test_support::exact_backlash(p, g, c.pinion.teeth, c.gear.teeth, d);
        if (c.extra_distance == 0) {
            // Each tooth is thinned by half its gear's backlash.
            EXPECT_NEAR(b, 0.5 * (c.pinion.backlash + c.gear.backlash), 1e-12);
        }
        EXPECT_NEAR(r.backlash_min, b, 1e-9 * r1);
        EXPECT_NEAR(r.backlash_max, b, 1e-9 * r1);
        EXPECT_LT(r.error_forward, 1e-6 * r1);
        EXPECT_LT(r.error_reverse, 1e-6 * r1);
        EXPECT_TRUE(r.meshes());
        if (c.extra_distance == 0) {
            EXPECT_NEAR(r.operating_pressure_angle, c.pinion.pressure_degrees * pi / 180, 1e-12);
        }
        // The contact ratio from the tip circles, and the clearances from the radii.
        double line = d * std::sin(r.operating_pressure_angle);
        double path =
            std::sqrt(p.outside_radius * p.outside_radius - p.base_radius * p.base_radius) +
            std::sqrt(g.outside_radius * g.outside_radius - g.base_radius * g.base_radius) - line;
        EXPECT_NEAR(r.contact_ratio, path / (2 * pi * p.base_radius / c.pinion.teeth), 1e-9);
        EXPECT_NEAR(r.pinion_tip_clearance, d - p.outside_radius - g.root_radius, 1e-12);
        EXPECT_NEAR(r.gear_tip_clearance, d - g.outside_radius - p.root_radius, 1e-12);
    }
}

TEST(DsnMesh, WhereTheOutlineStartsDoesNotChangeTheFigures) {
    // Each step looks only at the blocks of outline points near the contact and walks them from
    // the first point away from it; with the records turned round, the outline starts at another
    // tooth, at some shifts within the contact, and the figures stay what they were.
    Built p = involute_gear({20, 2, 20, 0.01}), g = involute_gear({35, 2, 20, 0.01});
    const double d = p.pitch_radius + g.pitch_radius;
    const dsn::MeshReport plain = dsn::analyse_mesh(p.drawing, g.drawing, {d, 12});
    const std::size_t n = g.drawing.records.size();
    for (std::size_t shift : {n / 35, n / 2, n / 2 + 3, n - 1}) {
        SCOPED_TRACE(shift);
        dsn::Drawing turned_gear = g.drawing, turned_pinion = p.drawing;
        std::rotate(turned_gear.records.begin(),
                    turned_gear.records.begin() + static_cast<std::ptrdiff_t>(shift),
                    turned_gear.records.end());
        std::rotate(turned_pinion.records.begin(),
                    turned_pinion.records.begin() +
                        static_cast<std::ptrdiff_t>(shift % turned_pinion.records.size()),
                    turned_pinion.records.end());
        const dsn::MeshReport r = dsn::analyse_mesh(turned_pinion, turned_gear, {d, 12});
        ASSERT_EQ(r.steps.size(), plain.steps.size());
        for (std::size_t k = 0; k < r.steps.size(); ++k) {
            EXPECT_NEAR(r.steps[k].forward, plain.steps[k].forward, 1e-13);
            EXPECT_NEAR(r.steps[k].reverse, plain.steps[k].reverse, 1e-13);
        }
    }
}

TEST(DsnMesh, AStepLooksNearTheContactAsItWouldLookEverywhere) {
    // The same steps with the outlines' angle index dropped, so that every point is looked at;
    // with the points' angles and radii not held, so that they are worked out where a step
    // looks; and with no points held at all (as for a large gear), so that each is worked out
    // from its piece.
    Built p = involute_gear({20, 2, 20, 0.01}), g = involute_gear({35, 2, 20, 0.01});
    using dsn::mesh_detail::Pair;
    using dsn::mesh_detail::Shape;
    const double d = p.pitch_radius + g.pitch_radius;
    const Pair indexed(p.drawing, g.drawing, d);
    auto pair_of = [&](Shape pinion, Shape gear) {
        Pair pair(std::make_shared<const Shape>(std::move(pinion)),
                  std::make_shared<const Shape>(std::move(gear)));
        pair.place_at(d);
        return pair;
    };
    Shape pinion = indexed.pinion, gear = indexed.gear;
    pinion.spans.clear();
    gear.spans.clear();
    const Pair everywhere = pair_of(pinion, gear);
    pinion = indexed.pinion;
    gear = indexed.gear;
    for (Shape* s : {&pinion, &gear}) {
        s->angle.clear();
        s->radius.clear();
    }
    const Pair worked_out = pair_of(pinion, gear);
    const Pair unheld = pair_of(dsn::mesh_detail::prepare_shape(p.drawing, 0),
                                dsn::mesh_detail::prepare_shape(g.drawing, 0));
    for (const auto& [held, made] :
         {std::pair{&indexed.pinion, &unheld.pinion}, std::pair{&indexed.gear, &unheld.gear}}) {
        ASSERT_TRUE(made->ring.empty());
        EXPECT_EQ(made->point_count(), held->ring.size());
        EXPECT_EQ(made->tooth_centre, held->tooth_centre);
        ASSERT_EQ(made->spans.size(), held->spans.size());
        for (std::size_t b = 0; b < held->spans.size(); ++b) {
            EXPECT_EQ(made->spans[b].centre, held->spans[b].centre);
            EXPECT_EQ(made->spans[b].half, held->spans[b].half);
        }
    }
    // The picture's outline of the gear, finer within a box about the mesh.
    const dsn::mesh_detail::Pair::Box box{3, -2, 7, 2};
    const dsn::Ring a = indexed.world_ring(true, 0.1, 0.01, &box);
    const dsn::Ring b = unheld.world_ring(true, 0.1, 0.01, &box);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
    for (const dsn::mesh_detail::Pair* other : {&everywhere, &worked_out, &unheld}) {
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            const double angle = 2 * pi / 20 * k / 8;
            const dsn::mesh_detail::StepResult a = indexed.step(angle), b = other->step(angle);
            EXPECT_EQ(a.forward, b.forward);
            EXPECT_EQ(a.reverse, b.reverse);
            EXPECT_EQ(a.forward_contact.x, b.forward_contact.x);
            EXPECT_EQ(a.reverse_contact.y, b.reverse_contact.y);
        }
    }
}

// Without a centre distance the pair is placed where it has no play: found from the outlines
// within a billionth of the distance at which the exact tooth thicknesses leave none. And every
// pair reports the tip shortening that gives it the clearance of standard gears: for shifts x1
// and x2 at centre distance a, (x1 + x2) / DP - (a - a0), a0 the standard distance.
TEST(DsnMesh, APairWithoutADistanceIsPlacedAtItsTightMeshWithTheTipShorteningItNeeds) {
    struct Case {
        const char* name;
        GearSpec pinion, gear;
        double distance;  // 0: the tight mesh
    } cases[] = {
        {"12/30 shifted 0.4/0.2", {12, 2, 20, 0, 1.25, 0.4}, {30, 2, 20, 0, 1.25, 0.2}, 0},
        {"17/24 at 25 degrees shifted 0.3/-0.1",
         {17, 4, 25, 0, 1.25, 0.3},
         {24, 4, 25, 0, 1.25, -0.1},
         0},
        // A backlash made by thinning the teeth counts as a negative shift of both: the pair
        // comes closer by as much as its centres may.
        {"20/35 with 0.002 on each", {20, 2, 20, 0.002}, {35, 2, 20, 0.002}, 0},
        {"12/30 shifted 0.4/0.2, pulled apart",
         {12, 2, 20, 0, 1.25, 0.4},
         {30, 2, 20, 0, 1.25, 0.2},
         10.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Built p = involute_gear(c.pinion), g = involute_gear(c.gear);
        const int z1 = c.pinion.teeth, z2 = c.gear.teeth;
        // Where the exact backlash vanishes, by bisection.
        double lo = p.base_radius + g.base_radius, hi = p.outside_radius + g.outside_radius;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (test_support::exact_backlash(p, g, z1, z2, mid) < 0 ? lo : hi) = mid;
        }
        const double tight = 0.5 * (lo + hi);
        const dsn::MeshReport r =
            dsn::analyse_mesh(p.drawing, g.drawing, {c.distance, 60, c.pinion.pressure_degrees});
        const double a = c.distance > 0 ? c.distance : tight;
        EXPECT_EQ(r.tight_mesh, c.distance == 0);
        EXPECT_NEAR(r.centre_distance, a, 1e-9 * a);
        if (c.distance == 0) {
            EXPECT_NEAR(r.backlash_min, 0, 1e-9 * a);
        }
        const double module = 1 / c.pinion.diametral_pitch;
        const double a0 = p.pitch_radius + g.pitch_radius;
        EXPECT_NEAR(r.standard_centre_distance, a0, 1e-12 * a0);
        EXPECT_NEAR(r.module, module, 1e-12);
        if (c.pinion.backlash > 0) {
            // The backlash reads as a negative shift of the pair, which its roots do not show:
            // the tips are told to give back no more than the pair came closer.
            EXPECT_GE(r.pinion_tip_shortening, 0.0);
            EXPECT_LE(r.pinion_tip_shortening, a0 - a);
            EXPECT_NEAR(r.standard_clearance, 0.25 * module, 0.01 * module);
        } else {
            // Sharp tips on the outside circle: each gear's tips lack as much.
            const double shortening = (c.pinion.shift + c.gear.shift) * module - (a - a0);
            EXPECT_NEAR(r.pinion_tip_shortening, shortening, 1e-8 * a);
            EXPECT_NEAR(r.gear_tip_shortening, shortening, 1e-8 * a);
            EXPECT_NEAR(r.standard_clearance, 0.25 * module, 1e-8 * a);
        }
        EXPECT_NEAR(r.pinion_tip_clearance, a - p.outside_radius - g.root_radius, 1e-9 * a);
        EXPECT_NEAR(r.gear_tip_clearance, a - g.outside_radius - p.root_radius, 1e-9 * a);
    }
}

TEST(DsnMesh, AMateOfAnotherPressureAngleOrPitchShowsALargeTransmissionError) {
    Built p = involute_gear({20, 2, 20, 0.02});
    struct Case {
        const char* name;
        GearSpec gear;
    } cases[] = {
        {"25 degrees", {35, 2, 25, 0.02}},
        {"another pitch", {38, 2.2, 20, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built g = involute_gear(c.gear);
        dsn::MeshReport r =
            dsn::analyse_mesh(p.drawing, g.drawing, {p.pitch_radius + g.pitch_radius, 100});
        EXPECT_GT(std::max(r.error_forward, r.error_reverse),
                  1e-3 * r.pinion.operating_pitch_radius);
    }
}

TEST(DsnMesh, TipsThatCutIntoARadialFootAreReportedWithTheRadiiOfTheCut) {
    // Root circles well below the base circles: the 80-tooth gear's tips sweep through the
    // 12-tooth pinion's radial feet.
    Built p = involute_gear({12, 2, 20, 0, 1.35});
    Built g = involute_gear({80, 2, 20, 0, 1.35});
    dsn::MeshReport r = dsn::analyse_mesh(p.drawing, g.drawing, {23, 200});
    ASSERT_FALSE(r.meshes());
    EXPECT_LT(r.backlash_min, -1e-3);
    const dsn::Interference& cut = r.interference.front();
    EXPECT_TRUE(cut.gear_cuts);
    EXPECT_NEAR(cut.overlap, -r.backlash_min, 1e-12);
    EXPECT_GT(cut.area, 0);
    // The cut lies in the pinion's foot, just below its base circle, and at the gear's tip.
    EXPECT_LT(cut.pinion_from, p.base_radius);
    EXPECT_GT(cut.pinion_from, p.root_radius);
    EXPECT_LT(cut.pinion_to, p.base_radius + 0.01);
    EXPECT_NEAR(cut.gear_to, g.outside_radius, 1e-3);
    std::string text;
    for (const std::string& line : dsn::mesh_text(r)) text += line + "\n";
    EXPECT_NE(text.find("the gear's tip cuts "), std::string::npos) << text;
    EXPECT_NE(text.find(", below its base circle 2.819\n"), std::string::npos) << text;
    EXPECT_NE(text.find("the pair does not mesh"), std::string::npos) << text;
}

TEST(DsnMesh, DrawingsThatAreNoGearOrADistanceOutOfMeshAreRefused) {
    Built p = involute_gear({20, 2, 20});
    dsn::Drawing open = p.drawing;
    open.records.pop_back();
    EXPECT_THROW(dsn::analyse_mesh(open, p.drawing, {10, 10}), dsn::MeshError);
    try {
        dsn::analyse_mesh(p.drawing, p.drawing, {11.5, 10});
        FAIL() << "outside circles that do not meet";
    } catch (const dsn::MeshError& e) {
        EXPECT_TRUE(e.about_distance());
    }
    try {
        dsn::analyse_mesh(p.drawing, p.drawing, {2 * p.base_radius, 10});
        FAIL() << "a distance at the sum of the base radii";
    } catch (const dsn::MeshError& e) {
        EXPECT_TRUE(e.about_distance());
    }
}

TEST(DsnMesh, AnOutlineThatWouldFlattenIntoTooManyPointsIsRefusedBeforeItIsFlattened) {
    // One closed spline of 20000 segments round a circle, each bent far out and back by radial
    // tangents of four times the radius: about 700 points a segment, 14 million in all, from a
    // file of about a megabyte.
    constexpr int segments = 20000;
    constexpr double r = 100, bend = 4 * r;
    dsn_test::DsnBytes b;
    b.entity(dsn::spline_record, 0, 13);
    b.u16(segments + 1);
    b.u16(dsn::cubic_hermite_spline);
    b.real(0);
    b.real(segments);
    for (int k = 0; k <= segments; ++k) {
        const double a = 2 * pi * (k % segments) / segments;
        const double along = k % 2 == 0 ? bend : -bend;
        b.xyz({r * std::cos(a), r * std::sin(a), 0});
        b.xyz({along * std::cos(a), along * std::sin(a), 0});
        b.real(1);
    }
    const dsn::Drawing wild = b.parse();
    try {
        dsn::analyse_mesh(wild, wild, {150, 10});
        FAIL() << "an outline of 14 million points";
    } catch (const dsn::MeshError& e) {
        EXPECT_STREQ(e.what(),
                     "the outline is too detailed to mesh: it flattens into more than 8388608 "
                     "points");
        EXPECT_FALSE(e.about_distance());
    }
}

// --- Gears that the module makes from the shipped gear.cfg ---

class ShippedGears : public test_support::ModuleFixture {
  protected:
    dsn::Drawing make(int teeth, double dp, double degrees, double backlash,
                      double fillets = 0.05) {
        const std::string name = "g" + std::to_string(teeth) + "_" + std::to_string(++made_);
        char text[512];
        std::snprintf(text, sizeof text,
                      "Color             \t13\nLayer             \t0\nNum_teeth         \t%d\n"
                      "Diametral_pitch   \t%f\nFillet_radius     \t%f\nBase_fillet_radius\t%f\n"
                      "Backlash          \t%f\nPressure_angle        %f\nWhole_gear\n",
                      teeth, dp, fillets, fillets, backlash, degrees);
        test_support::write_text(dir.path() / (name + ".gr"), text);
        std::string env = environment();
        std::string options = name + ".gr " + name + ".dsn";
        char* argv[2] = {env.data(), options.data()};
        gear::cogmaker_entry(argv, &window_);
        proportions_ = gear::ToothProportions;
        return dsn::read_file((dir.path() / (name + ".dsn")).string());
    }

    gear::FootGeometry foot() const {
        return {proportions_.tooth_count,
                proportions_.pitch_radius,
                proportions_.outside_radius,
                proportions_.base_radius,
                proportions_.base_clearance,
                gear::GearParameters.fillet_radius,
                gear::GearParameters.base_fillet_radius};
    }

    int window_ = 0;
    int made_ = 0;
    gear::ToothProportionRecord proportions_{};
};

TEST_F(ShippedGears, StandardPairsMeshWithTheBacklashTheyWereMadeWith) {
    struct Case {
        int z1, z2;
        double dp, degrees, backlash, fillets;
    } cases[] = {
        {20, 35, 2, 20, 0, 0.05},    {40, 60, 2, 14.5, 0, 0.05}, {15, 40, 2, 25, 0, 0.05},
        {30, 45, 2, 20, 0.01, 0.05}, {48, 96, 32, 20, 0, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.z1) + "/" + std::to_string(c.z2) + " at " +
                     std::to_string(c.degrees));
        dsn::Drawing p = make(c.z1, c.dp, c.degrees, c.backlash, c.fillets);
        dsn::Drawing g = make(c.z2, c.dp, c.degrees, c.backlash, c.fillets);
        dsn::MeshReport r = dsn::analyse_mesh(p, g, {(c.z1 + c.z2) / (2 * c.dp), 100});
        EXPECT_TRUE(r.meshes()) << r.backlash_min;
        // Each tooth is thinned by half the backlash: the pair has that backlash, within how
        // closely the generator's splines follow the involute.
        const double r1 = r.pinion.operating_pitch_radius;
        EXPECT_NEAR(r.backlash_mean, c.backlash, 1e-6 * r1);
        EXPECT_NEAR(r.operating_pressure_angle, c.degrees * pi / 180, 1e-9);
        EXPECT_LT(r.error_forward, 1e-6 * r1);
        EXPECT_GT(r.contact_ratio, 1.2);
        EXPECT_GT(r.pinion_tip_clearance, 0);
        EXPECT_GT(r.gear_tip_clearance, 0);
    }
}

// A large gear is read for its shape alone, none of its records kept. That shape gives the same
// figures and pictures as the drawing read whole, with its points held or worked out where they
// are looked at, in mesh and out of it; anything but a whole external gear is left to be read
// whole.
TEST_F(ShippedGears, AGearReadForItsShapeMeshesAsItsDrawingDoes) {
    const dsn::Drawing pinion = make(20, 2, 20, 0);
    const dsn::Drawing gear = make(60, 2, 20, 0);
    const std::filesystem::path gear_file = dir.path() / ("g60_" + std::to_string(made_) + ".dsn");
    std::ifstream in(gear_file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto shape_read = [&](const std::vector<std::uint8_t>& file, std::size_t held) {
        dsn::SpanSource source(file);
        dsn::RecordReader reader(source);
        return dsn::mesh_detail::prepare_shape_as_read(reader, file.size(), held);
    };
    const dsn::MeshInput whole_pinion{pinion, nullptr};
    for (std::size_t held : {dsn::mesh_detail::held_ring_points, std::size_t{0}}) {
        std::optional<dsn::mesh_detail::Shape> shape = shape_read(bytes, held);
        ASSERT_TRUE(shape);
        dsn::MeshInput read{{gear.header, {}},
                            std::make_shared<const dsn::mesh_detail::Shape>(std::move(*shape))};
        // At the standard distance, and closer in, where the tips cut into the roots.
        for (double d : {20.0, 19.6}) {
            SCOPED_TRACE(std::to_string(held) + " points held, at " + std::to_string(d));
            const dsn::MeshOptions options{d, 40};
            const dsn::MeshReport a = dsn::analyse_mesh(pinion, gear, options);
            const dsn::MeshReport b = dsn::analyse_mesh(whole_pinion, read, options);
            EXPECT_EQ(a.meshes(), d == 20.0);
            EXPECT_EQ(dsn::mesh_json(a), dsn::mesh_json(b));
            const dsn::MeshScene sa = dsn::mesh_scene(pinion, gear, a, a.worst_step);
            const dsn::MeshScene sb = dsn::mesh_scene(whole_pinion, read, b, b.worst_step);
            for (const auto& [x, y] :
                 {std::pair{&sa.gear, &sb.gear}, std::pair{&sa.pinion, &sb.pinion},
                  std::pair{&sa.overlap, &sb.overlap}}) {
                ASSERT_EQ(x->size(), y->size());
                for (std::size_t k = 0; k < x->size(); ++k) {
                    ASSERT_EQ((*x)[k].size(), (*y)[k].size());
                    for (std::size_t i = 0; i < (*x)[k].size(); ++i) {
                        EXPECT_EQ((*x)[k][i].x, (*y)[k][i].x);
                        EXPECT_EQ((*x)[k][i].y, (*y)[k][i].y);
                    }
                }
            }
        }
    }
    EXPECT_FALSE(shape_read(dsn_test::DsnBytes().square(2).bytes, 0));
    EXPECT_FALSE(shape_read(dsn_test::DsnBytes().two_arc_circle(3).bytes, 0));
}

// A file large enough to be read for its shape is refused as one read whole is: cut short in a
// record, the reader's own words; whole, it is read for its shape and meshes as its drawing.
TEST_F(ShippedGears, ALargeGearFileIsReadForItsShapeAndRefusedAsAWholeOneIs) {
    const dsn::Drawing pinion = make(20, 2, 20, 0);
    const dsn::Drawing gear = make(6000, 2, 20, 0);
    const std::filesystem::path file = dir.path() / ("g6000_" + std::to_string(made_) + ".dsn");
    ASSERT_GE(std::filesystem::file_size(file), dsn::streamed_file_bytes);
    const dsn::MeshInput read = dsn::read_mesh_input(file.string());
    ASSERT_TRUE(read.shape);
    EXPECT_TRUE(read.drawing.records.empty());
    const dsn::MeshOptions options{1505, 20};
    const std::string json = dsn::mesh_json(dsn::analyse_mesh(pinion, gear, options));
    EXPECT_EQ(json,
              dsn::mesh_json(dsn::analyse_mesh(dsn::MeshInput{pinion, nullptr}, read, options)));
    // With none of its points held: its area, angle index and tooth centre found by threads.
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    dsn::SpanSource source(bytes);
    dsn::RecordReader reader(source);
    std::optional<dsn::mesh_detail::Shape> unheld =
        dsn::mesh_detail::prepare_shape_as_read(reader, bytes.size(), 0);
    ASSERT_TRUE(unheld);
    const dsn::MeshInput worked_out{{gear.header, {}},
                                    std::make_shared<const dsn::mesh_detail::Shape>(*unheld)};
    EXPECT_EQ(json, dsn::mesh_json(
                        dsn::analyse_mesh(dsn::MeshInput{pinion, nullptr}, worked_out, options)));

    const std::filesystem::path cut = dir.path() / "cut.dsn";
    std::filesystem::copy_file(file, cut);
    std::filesystem::resize_file(cut, gear.records[gear.records.size() / 2].offset + 5);
    std::string whole, streamed;
    try {
        dsn::read_gear(cut.string());
    } catch (const dsn::FormatError& e) {
        whole = e.what();
    }
    try {
        dsn::read_mesh_input(cut.string());
    } catch (const dsn::FormatError& e) {
        streamed = e.what();
    }
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(streamed, whole);
}

// The rule the generator warns by, checked on the mesh itself either side of its limit, up to
// the mates of many teeth that the 15-tooth pinion at 20 degrees and the 28-tooth one at 14.5
// need. The largest mate that the rule lets pass overlaps the pinion by no more than the
// tolerance and the generator's splines' own deviation from the involute (which also makes a
// standard pair without backlash a little tight); a mate far enough beyond the limit that the
// rule's cut clears that margin cuts into the pinion's foot, by about the cut the rule predicts.
// (One or two teeth past the limit the cut grows by less than that margin.)
TEST_F(ShippedGears, RadialFootRuleAgreesWithTheMeshEitherSideOfItsLimit) {
    struct Case {
        int teeth;
        double degrees;
        bool under_sanitizers = false;  // also run under the sanitizers
    } cases[] = {{12, 20, true}, {13, 20},   {14, 20}, {15, 20, true},
                 {24, 14.5},     {28, 14.5}, {9, 25},  {10, 25}};
    for (const Case& c : cases) {
        if (sanitized && !c.under_sanitizers) continue;
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth at " + std::to_string(c.degrees));
        dsn::Drawing pinion = make(c.teeth, 2, c.degrees, 0);
        const gear::FootGeometry f = foot();
        std::optional<gear::FootCutLimit> limit = gear::foot_cut_limit(f, 0);
        ASSERT_TRUE(limit.has_value());
        const double tolerance = gear::foot_cut_tolerance(f);
        // Each of the two flanks that meet may stray 2e-7 of the pitch radius from the involute.
        const double splines = 4e-7 * f.pitch_radius;
        int cutting = limit->largest_clear_mate + 3;
        while (gear::mate_tip_cut(f, cutting) < tolerance + splines) ++cutting;
        for (int mate : {limit->largest_clear_mate, cutting}) {
            SCOPED_TRACE("mate of " + std::to_string(mate));
            dsn::Drawing gear = make(mate, 2, c.degrees, 0);
            dsn::MeshReport r = dsn::analyse_mesh(pinion, gear, {(c.teeth + mate) / 4.0, 200});
            const double overlap = std::max(0.0, -r.backlash_min);
            if (mate == limit->largest_clear_mate) {
                EXPECT_LE(overlap, tolerance + splines);
                continue;
            }
            ASSERT_FALSE(r.meshes()) << r.backlash_min;
            EXPECT_TRUE(r.interference.front().gear_cuts);
            EXPECT_LT(r.interference.front().pinion_from, r.pinion.base_radius);
            const double cut = gear::mate_tip_cut(f, mate);
            EXPECT_NEAR(overlap, cut, 0.05 * cut + splines);
            EXPECT_LE(overlap, limit->rack_backlash);
        }
    }
}

// A pinion that a standard mate cuts into meshes with it once the pair has the play the warning
// names: its own backlash of twice that, since a gear's backlash thins each of its teeth by half
// of it; a backlash of once that play leaves the pair binding.
TEST_F(ShippedGears, TheWarningsBacklashOnThePinionAloneClearsALargeMate) {
    dsn::Drawing pinion = make(12, 2, 20, 0);
    std::optional<gear::FootCutLimit> limit = gear::foot_cut_limit(foot(), 0);
    ASSERT_TRUE(limit.has_value());
    dsn::Drawing mate = make(80, 2, 20, 0);
    struct Case {
        double backlash;
        bool meshes;
    } cases[] = {{limit->rack_backlash, false}, {2 * limit->rack_backlash, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pinion's backlash " + std::to_string(c.backlash));
        pinion = make(12, 2, 20, c.backlash);
        dsn::MeshReport r = dsn::analyse_mesh(pinion, mate, {23, 200});
        EXPECT_EQ(r.meshes(), c.meshes) << r.backlash_min;
    }
}

}  // namespace
