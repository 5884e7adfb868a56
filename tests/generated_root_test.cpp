// The generated root: gears whose root is cut as a rack cutter with rounded tips cuts it, made
// with the shipped gear.cfg as a run makes them and checked against a model of the cut that
// knows nothing of the construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/mesh.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "dsn/undercut_corner.hpp"
#include "gear/config/configuration.hpp"
#include "gear/records.hpp"
#include "gear/tooth/generated_root.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "gear/tooth/radial_foot.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/host.hpp"
#include "support.hpp"
#include "support_gear_file.hpp"

namespace {

constexpr double pi = std::numbers::pi;

std::string gear_test_significant(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}
using dsn::Point;

struct CutGear {
    double angle;
    int teeth;
    double pitch = 2.0;
    double fillet = 0.05;  // tip fillet and cutter tip radius
    double backlash = 0.0;
    int whole = 1;
    double shift = 0.0;  // profile shift, modules
};

class GeneratedRoot : public ::testing::Test {
  protected:
    // A fresh module holding the gear's values, with the seams a run sets.
    void set_gear(const CutGear& g) {
        gear::reset_module_state_for_testing();
        gear::set_base_fillet_fit(gear::fitting_base_fillet_radius);
        gear::set_cutter_tip_fit(gear::correct_cutter_tip_radius);
        host::init_host_env(("DSNPath=" + test_support::source_path("data")).c_str());
        gear::GearParameters.num_teeth = g.teeth;
        gear::GearParameters.diametral_pitch = g.pitch;
        gear::GearParameters.pressure_angle = g.angle;
        gear::GearParameters.shaved = 0;
        gear::GearParameters.fillet_radius = g.fillet;
        gear::GearParameters.base_fillet_radius = g.fillet;
        gear::GearParameters.backlash = g.backlash;
        gear::GearParameters.whole_gear = g.whole;
        gear::AddedInputs.generated_root = generated ? 1 : 0;
        gear::AddedInputs.profile_shift = g.shift;
        recorded.clear();
    }

    // The configuration step and the tooth's checks, as a run does them; false when refused.
    bool configure_and_check(const CutGear& g) {
        set_gear(g);
        return gear::read_configuration() == 0 && gear::validate_tooth_geometry() == 0;
    }

    dsn::Drawing make(const CutGear& g, const std::string& name = "gear.dsn") {
        set_gear(g);
        EXPECT_EQ(gear::read_configuration(), 0);
        EXPECT_EQ(gear::validate_tooth_geometry(), 0)
            << (recorded.boxes().empty() ? "" : recorded.boxes().back().text);
        return gear_support::write_gear_and_read_back(dir.file(name));
    }

    bool generated = true;  // the gears that make() makes
    test_support::ModuleStateGuard state;
    test_support::TempDir dir;
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
};

// --- The cut, modelled independently: the rack as a polygon, moved along its path ---

// A closed polygon, its vertices counter-clockwise, the last joined to the first.
using Polygon = std::vector<Point>;

// The signed distance of q from a polygon's boundary: negative inside (by crossings of a ray).
double signed_distance(const Polygon& poly, double x, double y) {
    double best = INFINITY;
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[j];
        const Point& b = poly[i];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t =
            std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        const double dx = a.x + t * ex - x, dy = a.y + t * ey - y;
        best = std::min(best, dx * dx + dy * dy);
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * ex) inside = !inside;
    }
    return inside ? -std::sqrt(best) : std::sqrt(best);
}

// The basic rack that cuts the gear, from the gear's circles and the tooth thickness it must
// leave on the pitch circle, in the rack's frame: u along the line that rolls on the pitch
// circle, v away from the gear, the teeth pointing down at it with their tips on the root
// circle and their corners rounded. One tooth is a polygon (its rounds by many short chords),
// centred on u = 0.
struct RackModel {
    double r = 0, pitch = 0;
    Polygon tooth;
};

RackModel rack_model(int teeth, double rp, double rb, double rr, double ra, double thickness,
                     double rho) {
    RackModel m;
    m.r = rp;
    m.pitch = 2 * pi * rp / teeth;
    const double alpha = std::acos(rb / rp);
    const double depth = rp - rr, top = 3 * (ra - rp);
    // The right flank passes the rolling line half the cutter tooth's thickness from its centre
    // and leans in by tan(alpha) per unit of depth.
    const double half = 0.5 * (m.pitch - thickness);
    const double cu = half - (depth - rho) * std::tan(alpha) - rho / std::cos(alpha);
    const double cv = -depth + rho;
    std::vector<Point> right;  // from the top of the right flank down and round to the tip
    right.push_back({half + top * std::tan(alpha), top, 0});
    constexpr int chords = 512;
    for (int k = 0; k <= chords; ++k) {
        const double a = -alpha - (pi / 2 - alpha) * k / chords;  // flank normal to straight down
        right.push_back({cu + rho * std::cos(a), cv + rho * std::sin(a), 0});
    }
    // Counter-clockwise: the right side upwards, the top, the left side (the mirror) downwards.
    for (auto it = right.rbegin(); it != right.rend(); ++it) m.tooth.push_back(*it);
    for (const Point& q : right) m.tooth.push_back({-q.x, q.y, 0});
    return m;
}

// The signed distance of a point of the gear from the rack at gear angle phi (counter-clockwise;
// the rack moves by -r phi), negative inside the rack's nearest tooth. Cutter teeth are centred
// at u = pitch / 2 + k pitch: a tooth space faces the gear's tooth on +y at phi = 0.
double rack_distance(const RackModel& m, const Point& g, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    const double u = c * g.x - s * g.y + m.r * phi, v = s * g.x + c * g.y - m.r;
    const double k = std::round((u - 0.5 * m.pitch) / m.pitch);
    return signed_distance(m.tooth, u - (0.5 * m.pitch + k * m.pitch), v);
}

// The least signed distance of a point from the rack over its whole path: 0 on the cut surface,
// negative where the rack passed through the point, positive where it never came.
double least_rack_distance(const RackModel& m, const Point& g, double reach) {
    constexpr int steps = 200;
    double best = INFINITY, best_phi = 0;
    const double step = 2 * reach / steps;
    for (int i = 0; i <= steps; ++i) {
        const double phi = -reach + step * i;
        const double d = rack_distance(m, g, phi);
        if (d < best) best = d, best_phi = phi;
    }
    // Golden section about the best sample.
    double lo = best_phi - step, hi = best_phi + step;
    const double k = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 45; ++i) {
        const double x1 = hi - k * (hi - lo), x2 = lo + k * (hi - lo);
        if (rack_distance(m, g, x1) < rack_distance(m, g, x2)) {
            hi = x2;
        } else {
            lo = x1;
        }
    }
    return std::min(best, rack_distance(m, g, 0.5 * (lo + hi)));
}

// Every piece of one tooth against the rack moved along its whole path: the flanks, fillets and
// root arc lie on the surface it cuts, the tip is never reached, and nothing of the outline lies
// where the rack passed.
TEST_F(GeneratedRoot, OutlineIsWhatTheRackCuts) {
    const CutGear gears[] = {
        {20, 12},                           // undercut, root below the base circle
        {25, 10},                           // undercut at 25 degrees
        {20, 30},                           // no undercut
        {20, 80},                           // root above the base circle
        {14.5, 20, 2.0, 0.05, 0.0},         // 14.5 degrees: deep undercut
        {20, 12, 2.0, 0.05, 0.04},          // backlash
        {20, 12, 2.0, 0.0},                 // sharp cutter corners, no tip fillet
        {20, 18, 8.0, 0.02},                // another pitch
        {20, 12, 2.0, 0.05, 0.0, 1, 0.2},   // shifted out: less undercut
        {20, 12, 2.0, 0.05, 0.02, 1, 0.5},  // shifted past the undercut, backlash
        {20, 40, 2.0, 0.05, 0.0, 1, -0.3},  // shifted in
    };
    for (const CutGear& g : gears) {
        // Under the sanitizers every step costs many times as much: the first four gears take
        // two undercuts, a tangent join and a root above the base circle.
        if (test_support::sanitized && &g - gears >= 4) continue;
        CutGear one = g;
        one.whole = 0;
        SCOPED_TRACE(std::to_string(g.teeth) + " teeth at " + std::to_string(g.angle) +
                     " degrees, backlash " + std::to_string(g.backlash) + ", fillet " +
                     std::to_string(g.fillet));
        const dsn::Drawing d = make(one);
        const auto& p = gear::ToothProportions;
        const double rr = p.base_radius - p.base_clearance;
        const double rho = gear::GearParameters.base_fillet_radius;
        // Half the circular pitch less half the backlash, and the shift's growth: the rack moved
        // out by x modules leaves 2 x tan(alpha) modules more on the pitch circle.
        const double tan_a = std::tan(std::acos(p.base_radius / p.pitch_radius));
        const double thickness =
            pi * p.pitch_radius / g.teeth - 0.5 * g.backlash + 2 * g.shift * tan_a / g.pitch;
        const RackModel m = rack_model(g.teeth, p.pitch_radius, p.base_radius, rr, p.outside_radius,
                                       thickness, rho);
        const double module = 1.0 / g.pitch;
        const double tolerance = 1e-6 * module;
        const double reach =
            (2 * m.pitch +
             4 * (p.outside_radius - rr) / std::tan(std::acos(p.base_radius / p.pitch_radius))) /
            p.pitch_radius;
        double worst_cut = 0, worst_free = INFINITY;
        for (std::size_t i = 0; i < d.records.size(); ++i) {
            const dsn::Record& r = d.records[i];
            if (!dsn::is_curve(r)) continue;
            // Flanks, fillets and the root arc are cut; the tip fillets and the top land not.
            const bool cut_piece = i < 4 || i + 1 == d.records.size();
            for (const Point& q : dsn::sample_curve(r, 1e-2 * module)) {
                const double least = least_rack_distance(m, q, reach);
                worst_free = std::min(worst_free, least);
                if (cut_piece) worst_cut = std::max(worst_cut, std::fabs(least));
            }
        }
        EXPECT_LT(worst_cut, tolerance);
        EXPECT_GT(worst_free, -tolerance);
        std::printf("  %d teeth: worst %.3g of a module\n", g.teeth, worst_cut / module);
    }
}

// The outline is closed; where the fillet meets the involute tangentially it stays
// tangent-continuous, and an undercut gear has two corners a tooth, which the design-file tool
// tells apart as undercut corners. Whether a gear is undercut: 17 - 18 teeth at 20 degrees with
// the shipped proportions and a cutter tip of 0.1 module, about 14 at 25 degrees.
TEST_F(GeneratedRoot, UndercutCornersAndTangentJoins) {
    struct Case {
        CutGear gear;
        bool undercut;
    };
    const Case cases[] = {
        {{20, 12}, true},  {{20, 20}, true},   {{20, 21}, false},
        {{25, 10}, true},  {{25, 14}, false},  {{14.5, 40}, false},
        {{20, 80}, false}, {{20, 200}, false}, {{20, 12, 2.0, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gear.teeth) + " teeth at " + std::to_string(c.gear.angle));
        const dsn::Drawing d = make(c.gear);
        const dsn::Outline o = dsn::analyse_outline(d);
        EXPECT_TRUE(o.closed());
        EXPECT_EQ(o.tooth_count, c.gear.teeth);
        const std::vector<bool> undercut = dsn::undercut_corners(o);
        std::size_t intended = 0;
        for (bool u : undercut) intended += u;
        // Without a tip fillet the flank meets the top land at a corner, which stays a corner.
        const std::size_t tip_corners = c.gear.fillet > 0 ? 0 : 2 * c.gear.teeth;
        EXPECT_EQ(intended, c.undercut ? 2u * c.gear.teeth : 0u);
        EXPECT_EQ(o.corners.size() - intended, tip_corners);
        // The run's note: the undercut is told with its form circle; a generated gear has no
        // radial foot, so the radial foot's warning is never shown.
        recorded.clear();
        gear::warn_of_radial_foot_cut();
        ASSERT_EQ(recorded.boxes().size(), c.undercut ? 1u : 0u);
        if (c.undercut) {
            const std::string text = recorded.boxes()[0].text;
            EXPECT_NE(text.find("gear is undercut"), std::string::npos) << text;
            EXPECT_NE(text.find("form circle of radius"), std::string::npos) << text;
            EXPECT_EQ(recorded.boxes()[0].caption, "Info");
            if (&c == &cases[0]) std::printf("  %s\n", text.c_str());
        }
    }
}

// Pairs of generated gears, undercut pinions among them, at the standard centre distance: no
// interference anywhere in a pitch, and the free play the two backlash inputs give (half their
// sum: each tooth is thinned by half its gear's backlash).
TEST_F(GeneratedRoot, PairsMeshWithThePlayAskedFor) {
    struct Pair {
        CutGear pinion, gear;
    };
    const Pair pairs[] = {
        {{20, 12, 2.0, 0.05, 0.01}, {20, 80, 2.0, 0.05, 0.01}},
        {{25, 10, 2.0, 0.05, 0.0}, {25, 60, 2.0, 0.05, 0.02}},
        {{14.5, 20, 2.0, 0.05, 0.01}, {14.5, 300, 2.0, 0.05, 0.0}},
        {{20, 12, 2.0, 0.05, 0.0}, {20, 12, 2.0, 0.05, 0.004}},
        {{20, 12, 2.0, 0.05, 0.01, 1, 0.2}, {20, 80, 2.0, 0.05, 0.01, 1, -0.2}},
        {{20, 12, 2.0, 0.05, 0.01, 1, 0.2}, {20, 80, 2.0, 0.05, 0.01}},  // at their a_w
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair.pinion.teeth) + "/" + std::to_string(pair.gear.teeth) +
                     " at " + std::to_string(pair.pinion.angle) + " degrees");
        const dsn::Drawing d1 = make(pair.pinion, "pinion.dsn");
        const double r1 = gear::ToothProportions.pitch_radius;
        const double cos_a = gear::ToothProportions.base_radius / r1;
        const dsn::Drawing d2 = make(pair.gear, "gear.dsn");
        const double r2 = gear::ToothProportions.pitch_radius;
        ASSERT_FALSE(HasFailure());
        const double module = 1.0 / pair.pinion.pitch;
        double expected = (pair.pinion.backlash + pair.gear.backlash) / 2;
        // The centre distance of a shifted pair: inv a_w = inv a + 2 tan a (x1 + x2) / (N1 + N2),
        // a_w = a0 cos a / cos a_w (the standard one when the shifts cancel).
        const double x = pair.pinion.shift + pair.gear.shift;
        const double alpha = std::acos(cos_a);
        const double inv_w = std::tan(alpha) - alpha +
                             2 * std::tan(alpha) * x / (pair.pinion.teeth + pair.gear.teeth);
        double alpha_w = alpha;
        for (int i = 0; i < 50; ++i) {
            const double t = std::tan(alpha_w);
            alpha_w -= (t - alpha_w - inv_w) / (t * t);
        }
        const double centre = (r1 + r2) * cos_a / std::cos(alpha_w);
        // The play along the operating pitch circle: the teeth's thinning, normal to the flanks,
        // turned onto that circle at the operating pressure angle.
        expected *= cos_a / std::cos(alpha_w);
        const dsn::MeshReport report =
            dsn::analyse_mesh(d1, d2, {centre, test_support::sanitized ? 40 : 200});
        EXPECT_TRUE(report.meshes());
        EXPECT_NEAR(report.backlash_min, expected, 1e-5 * module);
        EXPECT_NEAR(report.backlash_max, expected, 1e-5 * module);
        std::printf("  %d/%d: play %.9g to %.9g, transmission error %.3g, contact ratio %.4g\n",
                    pair.pinion.teeth, pair.gear.teeth, report.backlash_min, report.backlash_max,
                    report.error_forward, report.contact_ratio);
    }
}

// A pair that the cutter does not undercut meshes on the same involutes as the gears with a
// radial foot: its transmission error is theirs.
TEST_F(GeneratedRoot, PairWithoutUndercutKeepsItsTransmissionError) {
    const CutGear pinion{20, 30, 2.0, 0.05, 0.01}, wheel{20, 45, 2.0, 0.05, 0.01};
    const double a = (30 + 45) / 2.0 / 2.0;
    auto mesh = [&]() {
        const CutGear p = pinion, w = wheel;
        const dsn::Drawing d1 = make(p, "pinion.dsn");
        const dsn::Drawing d2 = make(w, "gear.dsn");
        return dsn::analyse_mesh(d1, d2, {a, test_support::sanitized ? 40 : 200});
    };
    const dsn::MeshReport cut = mesh();
    generated = false;
    const dsn::MeshReport foot = mesh();
    generated = true;
    EXPECT_TRUE(cut.meshes());
    EXPECT_TRUE(foot.meshes());
    // Within a micro-inch: the flanks of a radial foot are sampled more coarsely.
    EXPECT_LT(cut.error_forward, foot.error_forward + 1e-6);
    EXPECT_LT(cut.error_reverse, foot.error_reverse + 1e-6);
    EXPECT_NEAR(cut.backlash_min, foot.backlash_min, 1e-6);
    std::printf("  30/45: transmission error %.6g generated, %.6g with a radial foot\n",
                cut.error_forward, foot.error_forward);
}

// The distance of q from the envelope of the cutter's tip round between its parameters 0 and
// `end`: the nearest of many points of it, then the foot of the perpendicular from there.
double envelope_distance(const gear::RackCutter& c, double end, const Point& q) {
    constexpr int samples = 2048;
    double best = INFINITY, a = 0;
    for (int i = 0; i <= samples; ++i) {
        const geometry::db_point e = gear::envelope_at(c, end * i / samples).point;
        const double d = std::hypot(e.x - q.x, e.y - q.y);
        if (d < best) best = d, a = end * i / samples;
    }
    for (int step = 0; step < 8; ++step) {
        const gear::EnvelopeSample e = gear::envelope_at(c, a);
        const double dx = e.point.x - q.x, dy = e.point.y - q.y;
        const double speed = e.derivative.x * e.derivative.x + e.derivative.y * e.derivative.y;
        a = std::clamp(a - (dx * e.derivative.x + dy * e.derivative.y) / speed, 0.0, end);
    }
    const geometry::db_point e = gear::envelope_at(c, a).point;
    return std::hypot(e.x - q.x, e.y - q.y);
}

// The fillet as written against the envelope it was fitted to, at every tooth count from the
// fewest the cutter leaves a flank on to the most: each segment of the spline at many points,
// their distance from the envelope.
TEST_F(GeneratedRoot, FilletFollowsTheEnvelopeAtEveryToothCount) {
    const int counts[] = {5,  6,  7,  8,  10, 12,  15,  17,   20,
                          25, 30, 41, 42, 60, 100, 300, 1000, 65535};
    for (const double angle : {14.5, 20.0, 25.0}) {
        for (const double pitch : {0.5, 2.0, 200.0}) {
            double worst = 0;
            int made = 0;
            std::size_t nodes = 0;
            for (const int teeth : counts) {
                if (test_support::sanitized && teeth > 1000) continue;
                CutGear g{angle, teeth, pitch, 0.1 / pitch};
                g.whole = 0;
                // Gears the cutter leaves no flank on, or whose tooth spaces close above the
                // root, are refused; the rest are measured.
                if (!configure_and_check(g)) continue;
                SCOPED_TRACE(std::to_string(teeth) + " teeth at " + std::to_string(angle) +
                             " degrees, DP " + std::to_string(pitch));
                const dsn::Drawing d = gear_support::write_gear_and_read_back(dir.file("g.dsn"));
                const dsn::Spline& fillet = std::get<dsn::Spline>(d.records[2].body);
                const gear::RackCutter c =
                    gear::make_rack_cutter(gear::ToothProportions, gear::base_angle,
                                           gear::GearParameters.base_fillet_radius);
                const gear::RootJoin join = gear::find_root_join(c);
                for (std::size_t k = 0; k + 1 < fillet.nodes.size(); ++k) {
                    for (int i = 1; i < 16; ++i) {
                        const Point q = dsn::segment_point(fillet, k, i / 16.0);
                        worst = std::max(worst, envelope_distance(c, join.a, q) * pitch);
                    }
                }
                nodes = std::max(nodes, fillet.nodes.size());
                ++made;
            }
            std::printf(
                "  %g degrees, DP %g: %d gears, worst %.3g of a module, at most %zu nodes\n", angle,
                pitch, made, worst, nodes);
            EXPECT_LT(worst, 1e-6);
            EXPECT_GT(made, 10);
        }
    }
}

// A cutter tip radius that does not fit is lowered to the largest that does, in the configuration
// step, with a box that names both; the radial foot's clearance rule does not apply. The
// straight flank's depth limits the plain teeth, the two rounds of one cutter tooth the shaved
// ones (their deeper root leaves the cutter's tip narrower).
TEST_F(GeneratedRoot, CutterTipRadiusIsLoweredToWhatFits) {
    struct Case {
        int shaved;
        double radius;
        const char* lowered;  // empty when the radius fits
        double shift = 0.0;
    };
    const Case cases[] = {
        {0, 0.3, "0.189975"},
        {1, 0.3, "0.209965"},
        {0, 0.15, ""},  // above the clearance 0.1 of the radial foot's rule, but it fits
        {0, 0.0, ""},
        // A shift moves the same rack: the same tip fits.
        {0, 0.3, "0.189975", 0.3},
        {0, 0.3, "0.189975", -0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + (c.shaved ? " shaved" : "") + " shift " +
                     std::to_string(c.shift));
        gear::reset_module_state_for_testing();
        gear::set_base_fillet_fit(gear::fitting_base_fillet_radius);
        gear::set_cutter_tip_fit(gear::correct_cutter_tip_radius);
        host::init_host_env(("DSNPath=" + test_support::source_path("data")).c_str());
        gear::GearParameters.num_teeth = 12;
        gear::GearParameters.shaved = c.shaved;
        gear::GearParameters.base_fillet_radius = c.radius;
        gear::AddedInputs.generated_root = 1;
        gear::AddedInputs.profile_shift = c.shift;
        recorded.clear();
        ASSERT_EQ(gear::read_configuration(), 0);
        const double radius = gear::GearParameters.base_fillet_radius;
        if (c.lowered[0] == '\0') {
            EXPECT_EQ(radius, c.radius);
            EXPECT_TRUE(recorded.boxes().empty());
        } else {
            ASSERT_EQ(recorded.boxes().size(), 1u);
            EXPECT_EQ(gear_test_significant(radius), c.lowered);
            EXPECT_EQ(recorded.boxes()[0].text,
                      "Base fillet radius 0.3 is too large for the tips of the cutter that "
                      "generates the root. Set to " +
                          gear_test_significant(radius) + ", the largest that fits.");
        }
        // The tooth's checks take what the correction leaves.
        EXPECT_EQ(gear::validate_tooth_geometry(), 0);
        (void)gear_support::write_gear_and_read_back(dir.file("g.dsn"));
    }
}

// The fewest teeth: a gear whose flanks the cutter's tips cut away altogether is refused, with
// the radius up to which they cut; the others are made and closed.
TEST_F(GeneratedRoot, FewestTeeth) {
    const CutGear refused{14.5, 3};
    EXPECT_FALSE(configure_and_check(refused));
    ASSERT_FALSE(recorded.boxes().empty());
    EXPECT_EQ(recorded.boxes().back().text.rfind("The cutter's tips cut the flank away up to the "
                                                 "radius ",
                                                 0),
              0u)
        << recorded.boxes().back().text;
    for (const CutGear& g : {CutGear{14.5, 4}, CutGear{20, 3}, CutGear{25, 4}}) {
        SCOPED_TRACE(std::to_string(g.teeth) + " teeth at " + std::to_string(g.angle));
        const dsn::Outline o = dsn::analyse_outline(make(g));
        EXPECT_TRUE(o.closed());
        EXPECT_EQ(o.tooth_count, g.teeth);
    }
}

}  // namespace
