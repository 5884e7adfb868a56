// Gears of every tooth count, made with the shipped gear.cfg as a run makes them: whole gears on
// both sides of every count at which the tooth model changes, checked against independent
// oracles (the analytic involute, the tooth thickness on the pitch circle, outline closure and
// tangency, the radii), and pairs of gears turned against each other at the standard centre
// distance, whose free play must be the one the two backlash inputs give, measured here and by
// the design-file tool's mesh analysis; and shifted gears and pairs at the centre distance
// their shifts call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/mesh.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "dsn/simplicity.hpp"
#include "gear/config/configuration.hpp"
#include "gear/records.hpp"
#include "gear/tooth/radial_foot.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/host.hpp"
#include "support.hpp"
#include "support_gear_file.hpp"

namespace {

// Under the sanitizers every step costs several times as much; the largest tooth counts are then
// made in one variant each, which takes the same code paths.
using test_support::sanitized;

constexpr double pi = std::numbers::pi;
using dsn::Point;

struct ShippedGear {
    double angle;
    int teeth;
    double pitch;
    int shaved;
    double fillet;  // the tip and the base fillet radius
    double backlash = 0.0;
    double shift = 0.0, tip_shortening = 0.0;  // in modules
};

std::string describe(const ShippedGear& g) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%g degrees, %d teeth, DP %g, shaved %d, fillets %g, backlash %g, shift %g, "
                  "tip shortening %g",
                  g.angle, g.teeth, g.pitch, g.shaved, g.fillet, g.backlash, g.shift,
                  g.tip_shortening);
    return text;
}

struct Circles {
    double rp, ro, rb, rr;
};

class ToothCount : public ::testing::Test {
  protected:
    // A fresh module whose configuration step learns from the tooth geometry which base fillet
    // fits, as the module's run sequence tells it at the start of a run.
    static void fresh_module() {
        gear::reset_module_state_for_testing();
        gear::set_base_fillet_fit(gear::fitting_base_fillet_radius);
    }

    // The configuration step on the shipped gear.cfg, with the gear's values set by `set`.
    void configure(const std::function<void()>& set) {
        fresh_module();
        host::init_host_env(("DSNPath=" + test_support::source_path("data")).c_str());
        set();
        recorded.clear();
        ASSERT_EQ(gear::read_configuration(), 0);
    }

    // The configuration step on the shipped gear.cfg and the tooth's checks, as a run does them,
    // then the whole gear written to a design file and read back. Nothing is written when the
    // checks refuse the gear.
    dsn::Drawing make(const ShippedGear& g, Circles& circles, bool refused = false) {
        fresh_module();
        host::init_host_env(("DSNPath=" + test_support::source_path("data")).c_str());
        gear::GearParameters.num_teeth = g.teeth;
        gear::GearParameters.diametral_pitch = g.pitch;
        gear::GearParameters.pressure_angle = g.angle;
        gear::GearParameters.shaved = g.shaved;
        gear::GearParameters.fillet_radius = g.fillet;
        gear::GearParameters.base_fillet_radius = g.fillet;
        gear::GearParameters.backlash = g.backlash;
        gear::GearParameters.whole_gear = 1;
        gear::AddedInputs.profile_shift = g.shift;
        gear::AddedInputs.tip_shortening = g.tip_shortening;
        recorded.clear();
        EXPECT_EQ(gear::read_configuration(), 0);
        const auto& p = gear::ToothProportions;
        circles = {p.pitch_radius, p.outside_radius, p.base_radius,
                   p.base_radius - p.base_clearance};
        const int checked = gear::validate_tooth_geometry();
        if (refused) {
            EXPECT_EQ(checked, -1);
            return {};
        }
        EXPECT_EQ(checked, 0) << (recorded.boxes().empty() ? "" : recorded.boxes().back().text);
        return gear_support::write_gear_and_read_back(dir.file("gear.dsn"));
    }

    test_support::ModuleStateGuard state;
    test_support::TempDir dir;
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
};

// --- The analytic involute ---

double inv(double rb, double r) {
    const double a = std::acos(rb / r);
    return std::tan(a) - a;
}

// Distance of q from the involute of the computed flank (left of the centre line): from the
// base-circle point at angle psi the unwound string of length rb * t, psi = base angle - t.
double involute_distance(const Point& q, double rb, double base_angle) {
    const double r = std::hypot(q.x, q.y);
    const double t = std::sqrt(std::max(0.0, r * r / (rb * rb) - 1));
    const double psi = base_angle - t;
    const Point on = {rb * std::cos(psi) - rb * t * std::sin(psi),
                      rb * std::sin(psi) + rb * t * std::cos(psi), 0};
    // Same radius; what remains lies along the involute's normal, the string.
    return std::fabs(-(q.x - on.x) * std::sin(psi) + (q.y - on.y) * std::cos(psi));
}

// The worst distance of the flank from the involute, in its first involute segment and in the
// others. A root below the base circle has a radial foot first, and its first involute segment
// starts on the base circle with the involute's vanishing derivative.
struct FlankDeviation {
    double first = 0, later = 0;
};
FlankDeviation flank_deviation(const dsn::Spline& flank, const Circles& c, double base_angle) {
    const std::size_t first = c.rr > c.rb ? 0 : 1;
    FlankDeviation worst;
    for (std::size_t k = first; k + 1 < flank.nodes.size(); ++k) {
        double& w = k == first ? worst.first : worst.later;
        for (int i = 0; i <= 64; ++i)
            w = std::max(
                w, involute_distance(dsn::segment_point(flank, k, i / 64.0), c.rb, base_angle));
    }
    return worst;
}

// The outline is a simple ring; where it is not, the place is named.
void expect_simple(const dsn::Drawing& d, const dsn::Outline& o) {
    const std::optional<dsn::SelfContact> contact = dsn::find_self_contact(d, o);
    EXPECT_FALSE(contact) << "the outline "
                          << (contact->kind == dsn::SelfContact::fold ? "turns back" : "crosses")
                          << " at (" << contact->point.x << ", " << contact->point.y
                          << ") in record " << contact->a.record << " and " << contact->b.record;
}

// Polar angle where a spline crosses the circle of radius r (bisection in its segment).
double crossing_angle(const dsn::Spline& s, double r) {
    for (std::size_t k = 0; k + 1 < s.nodes.size(); ++k) {
        auto f = [&](double t) { return dsn::length(dsn::segment_point(s, k, t)) - r; };
        double lo = 0, hi = 1;
        const double f_lo = f(lo);
        if (f_lo * f(hi) > 0) continue;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (f(mid) * f_lo > 0 ? lo : hi) = mid;
        }
        const Point q = dsn::segment_point(s, k, 0.5 * (lo + hi));
        return std::atan2(q.y, q.x);
    }
    ADD_FAILURE() << "the flank does not cross the circle of radius " << r;
    return 0;
}

// Tooth counts on both sides of the old limits (where the tooth space of the old proportions
// closed at the base circle, with and without the example fillets) and of the counts at which
// the root circle crosses the base circle (coarse, shaved, fine pitch), the smallest count that
// every variant makes, and large counts; each with the variants of pitch, shaving and fillets.
TEST_F(ToothCount, EveryToothCountWithTheShippedProportions) {
    struct Row {
        double angle;
        std::vector<int> teeth;
    } rows[] = {
        {14.5, {4, 72, 73, 84, 85, 98, 99, 200, 245, 246, 283, 284, 1000, 10000, 65535}},
        {20.0, {4, 40, 41, 42, 43, 44, 45, 52, 53, 91, 92, 105, 106, 200, 1000, 10000, 65535}},
        {25.0, {4, 26, 27, 28, 29, 34, 35, 44, 45, 52, 53, 200, 1000, 10000, 65535}},
    };
    std::map<std::string, FlankDeviation> worst;  // in modules
    double worst_of_pitch_radius = 0;
    for (const Row& row : rows) {
        for (int teeth : row.teeth) {
            std::vector<ShippedGear> variants;
            if (teeth <= 1000) {
                for (int shaved : {0, 1})
                    for (double pitch : {0.5, 2.0, 200.0})
                        for (double fillet : {0.0, 0.05, 0.1})
                            variants.push_back({row.angle, teeth, pitch, shaved, fillet / pitch,
                                                fillet == 0.05 ? 0.02 / pitch : 0.0});
            } else {
                variants.push_back({row.angle, teeth, 2.0, 1, 0.05 / 2.0});
                if (!sanitized) variants.push_back({row.angle, teeth, 200.0, 0, 0.1 / 200.0});
            }
            for (const ShippedGear& g : variants) {
                SCOPED_TRACE(describe(g));
                // At 25 degrees the involute tooth spaces of many teeth close about 1.68 modules
                // below the pitch circle (a rack's, 1.68 = pi / 4 / tan 25 degrees); the shaved
                // fine-pitch dedendum, 1.35 / DP + 0.002, reaches deeper than that at DP 200.
                const bool too_deep = g.angle == 25 && g.pitch == 200 && g.shaved && teeth >= 224;
                Circles c;
                const dsn::Drawing d = make(g, c, too_deep);
                ASSERT_FALSE(HasFailure());
                if (too_deep) {
                    const std::string text = recorded.boxes().back().text;
                    const std::string meet =
                                          " teeth the flanks of neighbouring teeth meet at "
                                          "radius ",
                                      root = ", above the root circle ";
                    const std::size_t at = text.find(meet), below = text.find(root);
                    ASSERT_NE(at, std::string::npos) << text;
                    ASSERT_NE(below, std::string::npos) << text;
                    // The two radii are printed to as many digits as tell them apart.
                    EXPECT_GT(std::strtod(text.c_str() + at + meet.size(), nullptr),
                              std::strtod(text.c_str() + below + root.size(), nullptr))
                        << text;
                    EXPECT_NEAR(std::strtod(text.c_str() + below + root.size(), nullptr), c.rr,
                                1e-6 * c.rr)
                        << text;
                    continue;
                }
                const double module = 1.0 / g.pitch;
                const std::size_t n = static_cast<std::size_t>(teeth);
                const bool tip = g.fillet > 0;
                ASSERT_EQ(d.records.size(), (tip ? 8 : 6) * n);

                // Closed; tangent-continuous where the fillets round every corner; its teeth;
                // between the root and the outside circle.
                const dsn::Outline o = dsn::analyse_outline(d);
                EXPECT_TRUE(o.closed());
                if (tip) {
                    EXPECT_TRUE(o.tangent_continuous()) << o.corners.size() << " corners";
                }
                EXPECT_EQ(o.tooth_count, teeth);
                // A simple ring, that CAD makes a face of; the largest gears take a second or
                // so each, and under the sanitizers several times that, where one variant of
                // each count up to 1000 teeth, shaved and not, takes the same code paths.
                if (!sanitized || (teeth <= 1000 && g.pitch == 2.0 && g.fillet == 0.05)) {
                    expect_simple(d, o);
                }
                EXPECT_GE(o.smallest_radius, c.rr - 1e-9 * c.rp);
                EXPECT_LE(o.largest_radius, c.ro + 1e-9 * c.rp);

                // No two teeth touch: every root arc has a sweep, and the top land runs from
                // the left tip fillet to the right one.
                const std::size_t top = tip ? 6 * n : 4 * n, root = top + n;
                for (std::size_t k = 0; k < n; ++k)
                    ASSERT_GT(std::get<dsn::Arc>(d.records[root + k].body).angle, 0.0) << k;
                const auto& land = std::get<dsn::Line>(d.records[top].body);
                EXPECT_LT(land.start.x, land.end.x);

                // The flank on the involute: on a root above the base circle to a millionth of
                // the module; on a root below it (records as they always were, steps of 9
                // degrees from the base circle) to 2e-7 of the pitch radius.
                const double base_angle =
                    pi / 2 + inv(c.rb, c.rp) + (2 * pi / teeth - g.backlash / c.rp) * 0.25;
                const auto& flank = std::get<dsn::Spline>(d.records[0].body);
                const auto& mirrored = std::get<dsn::Spline>(d.records[n].body);
                const FlankDeviation dev = flank_deviation(flank, c, base_angle);
                const bool above = c.rr > c.rb;
                const double deviation = std::max(dev.first, dev.later);
                EXPECT_LE(deviation, above ? 1e-6 * module : 2e-7 * c.rp);
                worst_of_pitch_radius = std::max(worst_of_pitch_radius, deviation / c.rp);
                FlankDeviation& w =
                    worst[above ? "root above the base circle" : "root below the base circle"];
                w.first = std::max(w.first, dev.first / module);
                w.later = std::max(w.later, dev.later / module);
                if (g.angle == 20 && teeth == 200 && g.pitch == 2) {
                    FlankDeviation& w200 = worst["20 degrees, 200 teeth"];
                    w200.first = std::max(w200.first, dev.first / module);
                    w200.later = std::max(w200.later, dev.later / module);
                }

                // The tooth's thickness on the pitch circle: half the circular pitch less half
                // the backlash, so that a tooth space exceeds a tooth by the backlash.
                const double thickness =
                    c.rp * (crossing_angle(flank, c.rp) - crossing_angle(mirrored, c.rp));
                EXPECT_NEAR(thickness, pi * c.rp / teeth - g.backlash / 2, 1e-6 * c.rp);
                if (HasFailure()) return;
            }
        }
    }
    for (const auto& [kind, w] : worst)
        std::cout << "  " << kind << ": worst flank deviation, first involute segment " << w.first
                  << ", later segments " << w.later << " of a module\n";
    std::cout << "  worst flank deviation of all: " << worst_of_pitch_radius
              << " of the pitch radius\n";
}

// Just below the tooth count at which the root circle crosses the base circle, the base fillet is
// lowered to a clearance of a few thousandths and the radial foot from its contact up to the base
// circle is far shorter than the involute's derivative at node 1: the foot must still run
// outwards all the way (the derivative of its cubic along the radial line never below 0), and
// the outline stay a simple ring.
TEST_F(ToothCount, RadialFootRunsOutwardsWhereTheRootNearlyMeetsTheBaseCircle) {
    const ShippedGear gears[] = {
        {14.5, 72, 2.0, 0, 0.05},       {14.5, 83, 2.0, 1, 0.05},
        {14.5, 84, 2.0, 1, 0.05},       {14.5, 78, 32.0, 0, 0.05 / 32},
        {14.5, 79, 32.0, 0, 0.05 / 32}, {14.5, 87, 32.0, 1, 0.05 / 32},
        {14.5, 88, 32.0, 1, 0.05 / 32}, {25, 30, 32.0, 1, 0.05 / 32},
    };
    for (const ShippedGear& g : gears) {
        SCOPED_TRACE(describe(g));
        Circles c;
        const dsn::Drawing d = make(g, c);
        ASSERT_FALSE(d.records.empty());
        ASSERT_LT(c.rr, c.rb);
        const auto& flank = std::get<dsn::Spline>(d.records[0].body);
        const Point up = flank.nodes[1].point - flank.nodes[0].point;
        for (int i = 0; i <= 1000; ++i) {
            ASSERT_GE(dsn::dot(dsn::segment_derivative(flank, 0, i / 1000.0), up), 0.0) << i;
        }
        expect_simple(d, dsn::analyse_outline(d));
    }
}

// The base fillet is corrected to one the tooth can have: never to a value that the tooth's own
// checks then refuse. On a root circle at or below the base circle it is the smaller of the
// clearance and the largest fillet that fits the tooth space; above the base circle (a negative
// clearance) the largest that fits. The new value is named in the box, and the next larger
// value of its six digits would not fit.
TEST_F(ToothCount, BaseFilletIsCorrectedToTheLargestThatFits) {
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
        configure([&] {
            gear::GearParameters.num_teeth = c.teeth;
            gear::GearParameters.diametral_pitch = c.pitch;
            gear::GearParameters.shaved = c.shaved;
            gear::GearParameters.base_fillet_radius = c.base_fillet;
            gear::GearParameters.backlash = c.backlash;
            gear::GearParameters.fillet_radius = c.fillet;
        });
        if (HasFatalFailure()) return;
        const double clearance = gear::ToothProportions.base_clearance;
        const double radius = gear::GearParameters.base_fillet_radius;
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) {
            EXPECT_EQ(box.caption, "Info");
            texts.push_back(box.text);
        }
        if (c.backlash_message) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), "Backlash exceeds tooth thickness. Set to 0.0");
            texts.pop_back();
        }
        switch (c.expect) {
            case unchanged:
                EXPECT_EQ(radius, c.base_fillet);
                EXPECT_TRUE(texts.empty());
                break;
            case to_clearance:
                EXPECT_EQ(radius, clearance);
                EXPECT_EQ(texts,
                          std::vector<std::string>{"Base fillet radius exceeds clearance. Set to "
                                                   "clearance at base of the tooth."});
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

// --- Two gears in mesh ---

// A gear's outline as its distance from the gear centre over the polar angle (the outline is
// star-shaped about the centre: every ray from it crosses the outline once, but along the radial
// foot of a root below the base circle, which the mating tip does not reach).
class RadiusProfile {
  public:
    explicit RadiusProfile(const dsn::Drawing& d, double chord_tolerance) {
        for (const dsn::Record& r : d.records)
            for (const Point& q : dsn::sample_curve(r, chord_tolerance)) {
                points_.push_back(q);
                samples_.emplace_back(std::atan2(q.y, q.x), std::hypot(q.x, q.y));
            }
        std::sort(samples_.begin(), samples_.end());
    }

    // The outline's radius at polar angle theta, interpolated between the nearest samples.
    double at(double theta) const {
        theta = std::remainder(theta, 2 * pi);
        auto hi = std::upper_bound(samples_.begin(), samples_.end(),
                                   std::pair<double, double>{theta, -1.0});
        auto lo = hi;
        double lo_theta, hi_theta;
        if (hi == samples_.end()) {
            hi = samples_.begin();
            lo = samples_.end() - 1;
            hi_theta = hi->first + 2 * pi;
            lo_theta = lo->first;
        } else if (hi == samples_.begin()) {
            lo = samples_.end() - 1;
            lo_theta = lo->first - 2 * pi;
            hi_theta = hi->first;
        } else {
            --lo;
            lo_theta = lo->first;
            hi_theta = hi->first;
        }
        if (!(hi_theta > lo_theta)) return std::min(lo->second, hi->second);
        const double w = (theta - lo_theta) / (hi_theta - lo_theta);
        return lo->second + w * (hi->second - lo->second);
    }

    const std::vector<Point>& points() const { return points_; }

  private:
    std::vector<std::pair<double, double>> samples_;
    std::vector<Point> points_;
};

Point turned(const Point& p, double a) {
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), 0};
}

// Gear 1 at the origin, turned counter-clockwise by theta1; gear 2 at (0, a), its tooth space
// facing gear 1's tooth 0 when both are unturned, turned clockwise by theta1 * n1 / n2 and then
// by delta. Gear 1's tooth 0 points up the line of centres.
class MeshedPair {
  public:
    MeshedPair(const RadiusProfile& g1, int n1, const RadiusProfile& g2, int n2, double a,
               double module)
        : g1_(g1), g2_(g2), n1_(n1), n2_(n2), a_(a), module_(module) {}

    // Takes the points of both gears within a few modules of the pitch point at this turn.
    void set_turn(double theta1) {
        theta1_ = theta1;
        near1_.clear();
        near2_.clear();
        const Point pitch_point = {0, a_ * n1_ / (n1_ + n2_), 0};
        auto near = [&](const Point& w) {
            return std::hypot(w.x - pitch_point.x, w.y - pitch_point.y) < 3 * module_;
        };
        for (const Point& p : g1_.points())
            if (near(to_world1(p))) near1_.push_back(p);
        for (const Point& p : g2_.points())
            if (near(to_world2(p, 0))) near2_.push_back(p);
    }

    // True when, with gear 2 turned by delta further, a point of either gear lies inside the
    // other.
    bool overlap(double delta) const {
        for (const Point& p : near2_) {
            const Point q = turned(to_world2(p, delta), -theta1_);
            if (std::hypot(q.x, q.y) < g1_.at(std::atan2(q.y, q.x))) return true;
        }
        for (const Point& p : near1_) {
            const Point w = to_world1(p);
            const Point q = turned({w.x, w.y - a_, 0}, -(start2() + turn2(delta)));
            if (std::hypot(q.x, q.y) < g2_.at(std::atan2(q.y, q.x))) return true;
        }
        return false;
    }

    // The turn of gear 2 from delta 0 towards `limit` at which the gears first touch.
    double first_contact(double limit) const {
        double free = 0, touching = limit;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (free + touching);
            (overlap(mid) ? touching : free) = mid;
        }
        return 0.5 * (free + touching);
    }

  private:
    // Gear 2's tooth 0 lies on its +y axis, its tooth spaces half a pitch on; one of them is
    // turned to face down the line of centres.
    double start2() const { return pi - pi / n2_; }
    double turn2(double delta) const { return -theta1_ * n1_ / n2_ + delta; }
    Point to_world1(const Point& p) const { return turned(p, theta1_); }
    Point to_world2(const Point& p, double delta) const {
        const Point q = turned(p, start2() + turn2(delta));
        return {q.x, q.y + a_, 0};
    }

    const RadiusProfile& g1_;
    const RadiusProfile& g2_;
    int n1_, n2_;
    double a_, module_;
    double theta1_ = 0;
    std::vector<Point> near1_, near2_;
};

// Two gears of one pitch and pressure angle at the standard centre distance (the sum of the pitch
// radii): they turn against each other through a whole pitch without interference, and the free
// play of gear 2 between its two contacts, measured on its pitch circle, is what the backlash
// inputs give: each tooth is thinner than half the circular pitch by half its gear's backlash.
TEST_F(ToothCount, GearPairsMeshAtTheStandardCentreDistance) {
    struct Pair {
        ShippedGear first, second;
    } pairs[] = {
        {{20, 20, 2.0, 1, 0.05, 0.01}, {20, 120, 2.0, 1, 0.05, 0.01}},
        {{20, 30, 2.0, 0, 0.05, 0.004}, {20, 200, 2.0, 0, 0.05, 0.016}},
        {{25, 12, 4.0, 0, 0.02, 0.01}, {25, 300, 4.0, 1, 0.02, 0.0}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(describe(pair.first) + " with " + describe(pair.second));
        Circles c1, c2;
        const dsn::Drawing d1 = make(pair.first, c1);
        const dsn::Drawing d2 = make(pair.second, c2);
        ASSERT_FALSE(HasFailure());
        // A ten-millionth of a module: the sampled outline lies that close to the true one.
        const double module = 1.0 / pair.first.pitch;
        const RadiusProfile g1(d1, 1e-7 * module), g2(d2, 1e-7 * module);
        const int n1 = pair.first.teeth, n2 = pair.second.teeth;
        const double a = c1.rp + c2.rp;
        // Each tip clears the other gear's root circle.
        EXPECT_GT(a - c1.ro - c2.rr, 0.0);
        EXPECT_GT(a - c2.ro - c1.rr, 0.0);
        MeshedPair mesh(g1, n1, g2, n2, a, module);
        const double expected = (pair.first.backlash + pair.second.backlash) / 2;
        double least = 1e300, most = 0;
        const int steps = sanitized ? 4 : 12;
        for (int step = 0; step < steps; ++step) {
            const double theta1 = 2 * pi / n1 * (static_cast<double>(step) / steps - 0.5);
            SCOPED_TRACE(testing::Message() << "gear 1 turned by " << theta1);
            mesh.set_turn(theta1);
            ASSERT_FALSE(mesh.overlap(0)) << "the teeth interfere";
            const double ahead = mesh.first_contact(pi / n2);
            const double behind = mesh.first_contact(-pi / n2);
            const double play = c2.rp * (ahead - behind);
            least = std::min(least, play);
            most = std::max(most, play);
            EXPECT_NEAR(play, expected, 1e-5 * module);
        }
        std::cout << "  " << n1 << " with " << n2 << " teeth: free play " << least << " to " << most
                  << " on the pitch circle, from the backlash " << expected << "\n";

        // The design-file tool's mesh analysis, on the exact curves, finds the same.
        const dsn::MeshReport report = dsn::analyse_mesh(d1, d2, {a, sanitized ? 20 : 60});
        EXPECT_TRUE(report.meshes());
        EXPECT_NEAR(report.backlash_min, expected, 1e-5 * module);
        EXPECT_NEAR(report.backlash_max, expected, 1e-5 * module);
    }
}

// --- Shifted gears ---

// The operating pressure angle and centre distance of a pair whose shifts x1 and x2 (modules)
// let it mesh with no play: inv a_w = inv a + 2 tan a (x1 + x2) / (z1 + z2), and
// a_w = a0 cos a / cos a_w, a0 the sum of the pitch radii; the angle by bisection.
double shifted_centre_distance(const Circles& c1, const Circles& c2, int z1, int z2, double x1,
                               double x2) {
    const double alpha = std::acos(c1.rb / c1.rp);
    auto inv_of = [](double a) { return std::tan(a) - a; };
    const double target = inv_of(alpha) + 2 * std::tan(alpha) * (x1 + x2) / (z1 + z2);
    double lo = 0, hi = pi / 2 - 1e-9;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (inv_of(mid) < target ? lo : hi) = mid;
    }
    return (c1.rp + c2.rp) * std::cos(alpha) / std::cos(0.5 * (lo + hi));
}

// A shifted gear is the unshifted one with its outside circle out by the shift less the tip
// shortening and its root circle out by the shift, the base circle where it was, the same
// involute, and a tooth on the pitch circle thicker by 2 x tan(alpha) / DP.
TEST_F(ToothCount, ShiftedGearsHaveTheRadiiAndThicknessOfTheirShift) {
    const ShippedGear gears[] = {
        // Root below the base circle, each pressure angle, positive and negative shifts.
        {20, 12, 2.0, 0, 0.05, 0.0, 0.3},
        {20, 12, 2.0, 0, 0.05, 0.01, 0.5, 0.1},
        {14.5, 24, 4.0, 1, 0.02, 0.0, 0.25},
        {25, 20, 2.0, 0, 0.05, 0.0, -0.3},
        {20, 30, 2.0, 0, 0.05, 0.004, -0.5},
        // Root above the base circle, and one lifted above it by the shift.
        {20, 80, 2.0, 0, 0.05, 0.0, -0.3},
        {25, 200, 8.0, 1, 0.01, 0.0, 1.0, 0.2},
        {20, 30, 2.0, 0, 0.05, 0.0, 1.0},
        {14.5, 100, 24.0, 0, 0.002, 0.0, -0.7},
    };
    for (const ShippedGear& g : gears) {
        SCOPED_TRACE(describe(g));
        // The unshifted gear's proportions.
        configure([&] {
            gear::GearParameters.num_teeth = g.teeth;
            gear::GearParameters.diametral_pitch = g.pitch;
            gear::GearParameters.pressure_angle = g.angle;
            gear::GearParameters.shaved = g.shaved;
        });
        const auto& p = gear::ToothProportions;
        const Circles c0 = {p.pitch_radius, p.outside_radius, p.base_radius,
                            p.base_radius - p.base_clearance};
        Circles c;
        const dsn::Drawing d = make(g, c);
        ASSERT_FALSE(HasFailure());
        const double module = 1.0 / g.pitch;
        EXPECT_EQ(c.rp, c0.rp);
        EXPECT_EQ(c.rb, c0.rb);
        EXPECT_NEAR(c.ro, c.rp + module + (g.shift - g.tip_shortening) * module, 1e-12 * c.rp);
        EXPECT_NEAR(c.rr, c0.rr + g.shift * module, 1e-12 * c.rp);

        const std::size_t n = static_cast<std::size_t>(g.teeth);
        ASSERT_EQ(d.records.size(), 8 * n);
        const dsn::Outline o = dsn::analyse_outline(d);
        EXPECT_TRUE(o.closed());
        EXPECT_TRUE(o.tangent_continuous()) << o.corners.size() << " corners";
        EXPECT_EQ(o.tooth_count, g.teeth);
        EXPECT_LE(o.largest_radius, c.ro + 1e-9 * c.rp);
        EXPECT_NEAR(o.smallest_radius, c.rr, 1e-9 * c.rp);

        // The same involute, its tooth widened on each side by x tan(alpha) / DP on the pitch
        // circle.
        const double tan_alpha = std::sqrt(c.rp * c.rp - c.rb * c.rb) / c.rb;
        const double base_angle = pi / 2 + inv(c.rb, c.rp) +
                                  (2 * pi / g.teeth - g.backlash / c.rp) * 0.25 +
                                  g.shift * module * tan_alpha / c.rp;
        const auto& flank = std::get<dsn::Spline>(d.records[0].body);
        const auto& mirrored = std::get<dsn::Spline>(d.records[n].body);
        const FlankDeviation dev = flank_deviation(flank, c, base_angle);
        EXPECT_LE(std::max(dev.first, dev.later), c.rr > c.rb ? 1e-6 * module : 2e-7 * c.rp);
        const double thickness =
            c.rp * (crossing_angle(flank, c.rp) - crossing_angle(mirrored, c.rp));
        EXPECT_NEAR(thickness,
                    pi * c.rp / g.teeth + 2 * g.shift * module * tan_alpha - g.backlash / 2,
                    1e-6 * c.rp);
    }
}

// Shifted pairs at the centre distance of their shifts mesh with no play and turn as evenly as
// standard pairs: 12/80 shifted +0.3/-0.3 at the standard distance (the pinion's radial foot,
// which every standard mate of more than 13 teeth cuts into, moved out of the gear's path), and
// 12/30 shifted 0.4/0.2, 20/35 shifted 0.5/-0.2 and 18/40 at 25 degrees shifted 0.3/0.3 at their
// own distances. Checked by turning the pair here, with a small backlash on each gear, and by
// the design-file tool's mesh analysis, which also finds that distance on its own.
TEST_F(ToothCount, ShiftedPairsMeshAtTheCentreDistanceOfTheirShifts) {
    struct Pair {
        ShippedGear first, second;
    } pairs[] = {
        {{20, 12, 2.0, 0, 0.05, 0.0, 0.3}, {20, 80, 2.0, 0, 0.05, 0.0, -0.3}},
        {{20, 12, 2.0, 0, 0.05, 0.0, 0.4}, {20, 30, 2.0, 0, 0.05, 0.0, 0.2}},
        {{20, 20, 4.0, 1, 0.02, 0.0, 0.5}, {20, 35, 4.0, 1, 0.02, 0.0, -0.2}},
        {{25, 18, 2.0, 0, 0.05, 0.0, 0.3}, {25, 40, 2.0, 0, 0.05, 0.0, 0.3}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(describe(pair.first) + " with " + describe(pair.second));
        Circles c1, c2;
        const dsn::Drawing d1 = make(pair.first, c1);
        const dsn::Drawing d2 = make(pair.second, c2);
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(recorded.boxes().empty()) << recorded.boxes().back().text;
        const double module = 1.0 / pair.first.pitch;
        const int n1 = pair.first.teeth, n2 = pair.second.teeth;
        const double a =
            shifted_centre_distance(c1, c2, n1, n2, pair.first.shift, pair.second.shift);

        // The tool's mesh analysis at that distance: no play, no interference, a transmission
        // error of a few millionths of a module as the flanks' splines give standard pairs.
        const int steps = sanitized ? 20 : 60;
        const dsn::MeshReport report = dsn::analyse_mesh(d1, d2, {a, steps});
        EXPECT_TRUE(report.meshes());
        EXPECT_NEAR(report.backlash_min, 0.0, 1e-5 * module);
        EXPECT_NEAR(report.backlash_max, 0.0, 1e-5 * module);
        EXPECT_LT(report.error_forward, 1e-5 * module);
        EXPECT_LT(report.error_reverse, 1e-5 * module);
        EXPECT_GT(report.pinion_tip_clearance, 0.0);
        EXPECT_GT(report.gear_tip_clearance, 0.0);
        // Without a distance it finds the tight mesh there.
        const dsn::MeshReport tight = dsn::analyse_mesh(d1, d2, {0, steps});
        EXPECT_TRUE(tight.tight_mesh);
        EXPECT_NEAR(tight.centre_distance, a, 1e-6);
        EXPECT_TRUE(tight.meshes());

        // Turned here, each gear thinned by a backlash of a hundredth of a module: the free play
        // on gear 2's pitch circle is what the backlash gives, at every turn.
        ShippedGear thin1 = pair.first, thin2 = pair.second;
        thin1.backlash = thin2.backlash = 0.01 * module;
        const dsn::Drawing t1 = make(thin1, c1);
        const dsn::Drawing t2 = make(thin2, c2);
        ASSERT_FALSE(HasFailure());
        const RadiusProfile g1(t1, 1e-7 * module), g2(t2, 1e-7 * module);
        MeshedPair mesh(g1, n1, g2, n2, a, module);
        const double expected = (thin1.backlash + thin2.backlash) / 2;
        const int turns = sanitized ? 4 : 12;
        for (int step = 0; step < turns; ++step) {
            const double theta1 = 2 * pi / n1 * (static_cast<double>(step) / turns - 0.5);
            SCOPED_TRACE(testing::Message() << "gear 1 turned by " << theta1);
            mesh.set_turn(theta1);
            ASSERT_FALSE(mesh.overlap(0)) << "the teeth interfere";
            const double play =
                c2.rp * (mesh.first_contact(pi / n2) - mesh.first_contact(-pi / n2));
            EXPECT_NEAR(play, expected, 1e-5 * module);
        }
    }
}

// A shift that the tooth cannot take is refused with its limit: the largest shift whose teeth
// keep their top (no point, room for the tip fillets), told rounded down to three decimals, so
// that it fits and a thousandth more does not; the least shift that keeps the root circle above
// the centre, rounded up.
TEST_F(ToothCount, ShiftsTheToothCannotTakeAreRefusedWithTheirLimit) {
    struct Case {
        ShippedGear gear;
        const char* prefix;  // of the refusal, up to its limit
    } cases[] = {
        {{20, 12, 2.0, 0, 0.0, 0.0, 1.5},
         "The profile shift 1.5 brings the teeth to a point below the outside circle (radius "
         "4.25): a shift of at most "},
        {{14.5, 12, 2.0, 0, 0.05, 0.0, 1.5},
         "The profile shift 1.5 brings the teeth to a point below the outside circle (radius "
         "4.25): a shift of at most "},
        {{20, 12, 2.0, 0, 0.15, 0.0, 0.8},
         "The profile shift 0.8 leaves no room for the tip fillets of radius 0.15: a shift of at "
         "most "},
        {{20, 3, 2.0, 0, 0.01, 0.0, -0.5},
         "The profile shift -0.5 puts the root circle at or below the centre of the gear (radius "
         "-0.125): the shift must be above "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.gear));
        Circles circles;
        make(c.gear, circles, true);
        ASSERT_FALSE(HasFailure());
        // The refusal comes last, after any correction of the base fillet.
        ASSERT_FALSE(recorded.boxes().empty());
        const std::string text = recorded.boxes().back().text;
        EXPECT_EQ(recorded.boxes().back().caption, "Error");
        ASSERT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        const double limit = std::strtod(text.c_str() + std::strlen(c.prefix), nullptr);
        const bool least = c.gear.shift < 0;
        // Three decimals, and the limit itself on its side of it.
        EXPECT_EQ(std::round(limit * 1000) / 1000, limit) << text;
        ShippedGear fits = c.gear, fails = c.gear;
        fits.shift = least ? limit + 0.001 : limit;
        fails.shift = least ? limit : limit + 0.001;
        make(fits, circles, false);
        recorded.clear();
        make(fails, circles, true);
        ASSERT_FALSE(recorded.boxes().empty());
        EXPECT_EQ(recorded.boxes().back().text.rfind("The profile shift ", 0), 0u)
            << recorded.boxes().back().text;
    }
}

// The warning about the radial foot that mates cut into names the least shift that clears a
// rack (for the shipped proportions 1 - N sin^2(alpha) / 2, 0.298 for 12 teeth at 20 degrees),
// and with that shift the pinion is warned of no more; a smaller shift is still warned of, and
// said so.
TEST_F(ToothCount, TheRadialFootWarningNamesTheLeastShiftThatClearsARack) {
    struct Case {
        ShippedGear gear;
        const char* shown;  // the shift the warning names, or none when there is no warning
        bool shifted;       // the warning names the gear's own shift
    } cases[] = {
        {{20, 12, 2.0, 0, 0.05, 0.0, 0.0}, "0.298", false},
        {{20, 12, 2.0, 0, 0.05, 0.0, 0.1}, "0.298", true},
        {{20, 12, 2.0, 0, 0.05, 0.0, 0.298}, nullptr, false},
        {{14.5, 24, 2.0, 0, 0.05, 0.0, 0.0}, "0.248", false},
        {{14.5, 24, 2.0, 0, 0.05, 0.0, 0.248}, nullptr, false},
        // A gear so small that the shift that would clear makes its teeth pointed: no such
        // remedy is offered.
        {{20, 3, 2.0, 0, 0.0, 0.0, 0.0}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.gear));
        Circles circles;
        make(c.gear, circles, false);
        ASSERT_FALSE(HasFailure());
        recorded.clear();
        gear::warn_of_radial_foot_cut();
        if (c.shown == nullptr) {
            EXPECT_TRUE(recorded.boxes().empty()) << recorded.boxes().back().text;
            continue;
        }
        ASSERT_EQ(recorded.boxes().size(), 1u);
        const std::string text = recorded.boxes()[0].text;
        const std::string remedy = std::string("give this gear a profile shift of at least ") +
                                   c.shown + " (the least that clears a rack), more teeth";
        if (*c.shown == '\0') {
            EXPECT_EQ(text.find("profile shift"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(remedy), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(" with a profile shift of 0.1 is cut into") != std::string::npos,
                  c.shifted)
            << text;
    }
    // The cut rule itself clears a sharp-tipped rack a little below the classical limit, and a
    // mate's tip fillet lowers it further.
    gear::FootGeometry g;
    g.teeth = 12;
    g.pitch_radius = 3;
    g.outside_radius = 3.5;
    g.base_radius = 3 * std::cos(20 * pi / 180);
    g.base_clearance = 0.625 - 6 * (1 - std::cos(20 * pi / 180));
    const std::optional<double> sharp = gear::least_clearing_shift(g, 0);
    ASSERT_TRUE(sharp);
    const double s20 = std::sin(20 * pi / 180);
    EXPECT_NEAR(*sharp / 0.5, 1 - 12 * s20 * s20 / 2, 0.01);
    EXPECT_LE(*sharp / 0.5, 1 - 12 * s20 * s20 / 2);
    g.fillet_radius = 0.05;
    EXPECT_LT(*gear::least_clearing_shift(g, 0), *sharp);
}

}  // namespace
