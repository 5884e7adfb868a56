// Whole gears written to a design file and read back: record order and counts, and independent
// geometric checks on the records as written (a closed, tangent-continuous outline, flank
// segments on the analytic involute, the tooth thickness on the pitch circle, and every point
// between the root and the outside circle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "dsn/reader.hpp"
#include "gear/records.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/host.hpp"
#include "support.hpp"
#include "support_gear.hpp"
#include "support_gear_file.hpp"
#include "support_geometry.hpp"
#include "support_hermite.hpp"

namespace {

constexpr double pi = std::numbers::pi;
using dsn::Point;

Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double norm(const Point& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Point unit(const Point& a) {
    const double n = norm(a);
    return {a.x / n, a.y / n, a.z / n};
}
// Sine of the angle between two directions in the plane.
double turn(const Point& a, const Point& b) {
    const Point u = unit(a), v = unit(b);
    return u.x * v.y - u.y * v.x;
}

// --- Evaluation of the records, written here from the format's definition ---

Point hermite(const dsn::Spline& s, std::size_t k, double t) {
    return test_support::hermite_point(s.nodes[k], s.nodes[k + 1], t);
}

Point arc_point(const dsn::Arc& a, double s) {
    const Point& n = a.normal;
    const Point& b = a.begin_vector;
    const Point w = {n.y * b.z - n.z * b.y, n.z * b.x - n.x * b.z, n.x * b.y - n.y * b.x};
    return {a.center.x + a.radius * (std::cos(s) * b.x + std::sin(s) * w.x),
            a.center.y + a.radius * (std::cos(s) * b.y + std::sin(s) * w.y),
            a.center.z + a.radius * (std::cos(s) * b.z + std::sin(s) * w.z)};
}

// Direction of travel of an arc at sweep s: the normal crossed with the radius vector.
Point arc_direction(const dsn::Arc& a, double s) {
    const Point r = arc_point(a, s) - a.center;
    const Point& n = a.normal;
    return {n.y * r.z - n.z * r.y, n.z * r.x - n.x * r.z, n.x * r.y - n.y * r.x};
}

struct Ends {
    Point start, end, start_direction, end_direction;
};

Ends ends(const dsn::Record& r) {
    if (const auto* l = std::get_if<dsn::Line>(&r.body)) {
        const Point d = l->end - l->start;
        return {l->start, l->end, d, d};
    }
    if (const auto* a = std::get_if<dsn::Arc>(&r.body)) {
        return {arc_point(*a, 0), arc_point(*a, a->angle), arc_direction(*a, 0),
                arc_direction(*a, a->angle)};
    }
    const auto& s = std::get<dsn::Spline>(r.body);
    const dsn::Node& first = s.nodes.front();
    const dsn::Node& last = s.nodes.back();
    return {first.point, last.point, first.tangent, last.tangent};
}

std::vector<Point> samples(const dsn::Record& r, int per_piece = 64) {
    std::vector<Point> out;
    if (const auto* l = std::get_if<dsn::Line>(&r.body)) {
        for (int i = 0; i <= per_piece; ++i) {
            const double t = double(i) / per_piece;
            out.push_back({l->start.x + t * (l->end.x - l->start.x),
                           l->start.y + t * (l->end.y - l->start.y), 0});
        }
    } else if (const auto* a = std::get_if<dsn::Arc>(&r.body)) {
        for (int i = 0; i <= per_piece; ++i) out.push_back(arc_point(*a, a->angle * i / per_piece));
    } else {
        const auto& s = std::get<dsn::Spline>(r.body);
        for (std::size_t k = 0; k + 1 < s.nodes.size(); ++k)
            for (int i = 0; i <= per_piece; ++i)
                out.push_back(hermite(s, k, double(i) / per_piece));
    }
    return out;
}

// --- The gear to generate ---

struct Gear {
    const char* name;
    int teeth;
    double pitch_radius, outside_radius, base_radius, clearance;
    double fillet, base_fillet, backlash;
    int whole = 1;
    int layer = 0;
};

struct Proportions {
    double rp, ro, rb, rr;
};

Proportions apply(const Gear& g) {
    gear::reset_module_state_for_testing();
    auto& p = gear::ToothProportions;
    p.pitch_radius = g.pitch_radius;
    p.outside_radius = g.outside_radius;
    p.base_radius = g.base_radius;
    p.base_clearance = g.clearance;
    p.tip_fillet_radius = g.fillet;
    p.tooth_count = g.teeth;
    gear::GearParameters.num_teeth = g.teeth;
    gear::GearParameters.fillet_radius = g.fillet;
    gear::GearParameters.base_fillet_radius = g.base_fillet;
    gear::GearParameters.backlash = g.backlash;
    gear::GearParameters.whole_gear = g.whole;
    gear::GearParameters.layer = g.layer;
    gear::GearParameters.color = 13;
    return {p.pitch_radius, p.outside_radius, p.base_radius, p.base_radius - g.clearance};
}

// Writes the header and the gear to a file and reads it back.
dsn::Drawing write_and_read(const Gear& g) {
    apply(g);
    test_support::TempDir dir;
    return gear_support::write_gear_and_read_back(dir.file("gear.dsn"));
}

// The worked gear, and gears that differ in tooth count, pressure angle (through the base
// circle, pitch radius times its cosine), fillets and backlash.
double base(double pitch_radius, double degrees) {
    return pitch_radius * std::cos(degrees * pi / 180);
}
namespace w = gear_support::worked;
const Gear worked = {"worked",          w::teeth,       w::pitch_radius,
                     w::outside_radius, w::base_radius, w::clearance,
                     w::fillet,         w::base_fillet, 0.0};
const Gear gears[] = {
    worked,
    {"no tip fillet, no base fillet", w::teeth, w::pitch_radius, w::outside_radius, w::base_radius,
     w::clearance, 0.0, 0.0, 0.0},
    {"backlash, 25 degrees", 12, 3.0, 3.5, base(3.0, 25), 0.125, 0.04, 0.1, 0.05},
    {"57 teeth, fine pitch", 57, 2.85, 2.95, base(2.85, 20), 0.025, 0.01, 0.02, 0.004},
    {"five teeth", 5, 1.25, 1.55, base(1.25, 14.5), 0.125, 0.0, 0.05, 0.0},
    {"100 teeth, 14.5 degrees", 100, 12.5, 12.75, base(12.5, 14.5), 0.04, 0.02, 0.02, 0.0},
    // Every copy is the previous one turned once more, so rounding could pile up over the
    // teeth: the last tooth must still meet the first.
    {"65535 teeth, 2 degrees", 65535, 8191.875, 8192.125, base(8191.875, 2), 0.0625, 0.01, 0.01,
     0.0},
};

// Outline order of tooth k's records (indices into the entity records), for c copies and with
// or without a tip fillet: mirrored base fillet, mirrored flank, mirrored tip fillet, top land,
// tip fillet, flank, base fillet, root arc.
std::vector<std::size_t> tooth_outline(std::size_t k, std::size_t c, bool tip) {
    const std::size_t flank = 0, mflank = c, bf = 2 * c, mbf = 3 * c;
    const std::size_t tf = 4 * c, mtf = 5 * c, top = tip ? 6 * c : 4 * c, root = top + c;
    std::vector<std::size_t> order = {mbf + k, mflank + k};
    if (tip) order.push_back(mtf + k);
    order.push_back(top + k);
    if (tip) order.push_back(tf + k);
    order.insert(order.end(), {flank + k, bf + k, root + k});
    return order;
}

class ToothGear : public ::testing::Test {
  protected:
    test_support::ModuleStateGuard state;
    test_support::TempDir dir;
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
};

TEST_F(ToothGear, RecordsInOrderWithTheirCounts) {
    struct Case {
        const char* name;
        Gear gear;
        std::vector<std::uint8_t> types;
    } cases[] = {
        {"one tooth with a tip fillet",
         {"", 20, 5, 5.5, 4.698463103929543, 0.125, 0.05, 0.05, 0, 0},
         {4, 4, 3, 3, 3, 3, 2, 3}},
        {"one tooth without",
         {"", 20, 5, 5.5, 4.698463103929543, 0.125, 0.0, 0.05, 0, 0},
         {4, 4, 3, 3, 2, 3}},
        {"radius 1e-8 draws no tip fillet",
         {"", 20, 5, 5.5, 4.698463103929543, 0.125, 1e-8, 0.05, 0, 0},
         {4, 4, 3, 3, 2, 3}},
        {"layer 5",
         {"", 20, 5, 5.5, 4.698463103929543, 0.125, 0.0, 0.05, 0, 0, 5},
         {6, 4, 4, 3, 3, 2, 3}},
        {"three teeth",
         {"", 3, 1.5, 2.0, base(1.5, 20), 0.125, 0.0, 0.05, 0, 1},
         {4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.gear);
        ASSERT_EQ(gear::validate_tooth_geometry(), 0);
        const dsn::Drawing d = write_and_read(c.gear);
        std::vector<std::uint8_t> types;
        for (const auto& r : d.records) {
            types.push_back(r.type);
            EXPECT_EQ(r.color, 13);
            EXPECT_EQ(r.layer, c.gear.layer);
        }
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(ToothGear, EveryCopyIsThePreviousOneTurnedByOnePitch) {
    Gear g = worked;
    g.teeth = 7;
    const dsn::Drawing d = write_and_read(g);
    ASSERT_EQ(d.records.size(), 8u * 7);
    // Tooth k's flank is tooth 0's turned clockwise by k pitches; the mirrored flanks come after
    // all the flanks, the first one the mirror image of the unturned flank.
    const auto& first = std::get<dsn::Spline>(d.records[0].body);
    const auto& mirrored = std::get<dsn::Spline>(d.records[7].body);
    for (std::size_t i = 0; i < first.nodes.size(); ++i) {
        EXPECT_EQ(mirrored.nodes[i].point.x, -first.nodes[i].point.x);
        EXPECT_EQ(mirrored.nodes[i].point.y, first.nodes[i].point.y);
        EXPECT_EQ(mirrored.nodes[i].h, first.nodes[i].h);
    }
    for (std::size_t k = 1; k < 7; ++k) {
        const auto& s = std::get<dsn::Spline>(d.records[k].body);
        const double a = -2 * pi / 7 * k;
        for (std::size_t i = 0; i < first.nodes.size(); ++i) {
            const Point& p = first.nodes[i].point;
            EXPECT_NEAR(s.nodes[i].point.x, p.x * std::cos(a) - p.y * std::sin(a), 1e-13);
            EXPECT_NEAR(s.nodes[i].point.y, p.x * std::sin(a) + p.y * std::cos(a), 1e-13);
        }
    }
    // Mirrored arcs: the begin vector and sweep mirrored, the normal negated.
    const auto& bf = std::get<dsn::Arc>(d.records[14].body);
    const auto& mbf = std::get<dsn::Arc>(d.records[21].body);
    EXPECT_EQ(bf.normal.z, 1.0);
    EXPECT_EQ(mbf.normal.z, -1.0);
    EXPECT_EQ(mbf.begin_vector.x, -bf.begin_vector.x);
    EXPECT_EQ(mbf.angle, bf.angle);
}

TEST_F(ToothGear, OutlineIsClosedTangentAndWithinItsCircles) {
    for (const Gear& g : gears) {
        SCOPED_TRACE(g.name);
        const Proportions p = apply(g);
        ASSERT_EQ(gear::validate_tooth_geometry(), 0)
            << (recorded.boxes().empty() ? "" : recorded.boxes().back().text);
        const dsn::Drawing d = write_and_read(g);
        const std::size_t c = static_cast<std::size_t>(g.teeth);
        const bool tip = g.fillet > 1e-8;
        ASSERT_EQ(d.records.size(), (tip ? 8 : 6) * c);

        // The outline, tooth after tooth: tooth k's root arc runs on to the mirrored base
        // fillet of tooth k - 1, the neighbour at larger polar angles.
        std::vector<std::size_t> chain;
        for (std::size_t step = 0; step < c; ++step) {
            const auto tooth = tooth_outline((c - step) % c, c, tip);
            chain.insert(chain.end(), tooth.begin(), tooth.end());
        }
        // Walk the chain without assuming which way each entity runs: each one must share an
        // end with the one before, and its other end goes on to the next.
        const double gap_tol = 1e-9 * p.rp;
        double worst_gap = 0, worst_turn = 0;
        const Ends e0 = ends(d.records[chain[0]]);
        const Ends e1 = ends(d.records[chain[1]]);
        const bool first_forward = std::min(norm(e0.end - e1.start), norm(e0.end - e1.end)) <
                                   std::min(norm(e0.start - e1.start), norm(e0.start - e1.end));
        const Point outline_start = first_forward ? e0.start : e0.end;
        Point at = first_forward ? e0.end : e0.start;
        Point heading = first_forward ? e0.end_direction : e0.start_direction;
        for (std::size_t i = 1; i <= chain.size(); ++i) {
            if (i == chain.size()) {
                worst_gap = std::max(worst_gap, norm(at - outline_start));
                break;
            }
            const Ends e = ends(d.records[chain[i]]);
            const bool forward = norm(e.start - at) <= norm(e.end - at);
            worst_gap = std::max(worst_gap, norm((forward ? e.start : e.end) - at));
            const Point leaving = forward ? e.start_direction : e.end_direction;
            // A fillet of radius zero has no direction to compare, and without a tip fillet the
            // flank meets the top land in a corner.
            const bool corner =
                !tip && (d.records[chain[i]].type == 2 || d.records[chain[i - 1]].type == 2);
            if (!corner && norm(leaving) > 0 && norm(heading) > 0)
                worst_turn = std::max(worst_turn, std::fabs(turn(heading, leaving)));
            at = forward ? e.end : e.start;
            heading = forward ? e.end_direction : e.start_direction;
        }
        std::cout << "  " << g.name << ": worst gap " << worst_gap / p.rp
                  << " of the pitch radius, worst turn " << worst_turn << "\n";
        EXPECT_LE(worst_gap, gap_tol);
        EXPECT_LE(worst_turn, 1e-9);

        // Every point between the root circle and the outside circle.
        double smallest = 1e300, largest = 0;
        for (const auto& r : d.records)
            for (const Point& q : samples(r, c > 1000 ? 8 : 64)) {  // the copies are alike
                smallest = std::min(smallest, std::hypot(q.x, q.y));
                largest = std::max(largest, std::hypot(q.x, q.y));
                EXPECT_EQ(q.z, 0.0);
            }
        EXPECT_GE(smallest, p.rr - 1e-9 * p.rp);
        EXPECT_LE(largest, p.ro + 1e-9 * p.rp);
    }
}

// The analytic involute of the computed flank: from the base-circle point at angle psi the
// unwound string of length rb * t, psi = base angle - t. Returns the distance of q from it.
double involute_distance(const Point& q, double rb, double base_angle) {
    const double r = std::hypot(q.x, q.y);
    const double t = std::sqrt(std::max(0.0, r * r / (rb * rb) - 1));
    const double psi = base_angle - t;
    const Point on = {rb * std::cos(psi) - rb * t * std::sin(psi),
                      rb * std::sin(psi) + rb * t * std::cos(psi), 0};
    // Same radius; the remaining offset is measured along the involute's normal, the string.
    const Point d = q - on;
    return std::fabs(-d.x * std::sin(psi) + d.y * std::cos(psi));
}

double inv(double rb, double r) {
    const double a = std::acos(rb / r);
    return std::tan(a) - a;
}

// Polar angle where a spline crosses the circle of radius r (searched segment by segment).
double crossing_angle(const dsn::Spline& s, double r) {
    for (std::size_t k = 0; k + 1 < s.nodes.size(); ++k) {
        double lo = 0, hi = 1;
        const double f_lo = norm(hermite(s, k, lo)) - r, f_hi = norm(hermite(s, k, hi)) - r;
        if (f_lo * f_hi > 0) continue;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            if ((norm(hermite(s, k, mid)) - r) * f_lo > 0)
                lo = mid;
            else
                hi = mid;
        }
        const Point q = hermite(s, k, 0.5 * (lo + hi));
        return std::atan2(q.y, q.x);
    }
    ADD_FAILURE() << "the flank does not cross the circle of radius " << r;
    return 0;
}

TEST_F(ToothGear, FlankFollowsTheInvoluteAndTheToothHasItsThickness) {
    std::vector<Gear> all(std::begin(gears), std::end(gears));
    // One tooth each of a coarse gear and of the largest tooth count (whose base circle must lie
    // close under the pitch circle for so many teeth to fit).
    all.push_back({"40 teeth, diametral pitch 1 (one tooth)", 40, 20.0, 21.0, base(20.0, 20), 0.25,
                   0.1, 0.1, 0.0, 0});
    std::cout << "worst flank deviation from the involute (drawing units, / pitch radius):\n";
    for (const Gear& g : all) {
        SCOPED_TRACE(g.name);
        const Proportions p = apply(g);
        ASSERT_EQ(gear::validate_tooth_geometry(), 0);
        const dsn::Drawing d = write_and_read(g);
        const std::size_t c = g.whole ? static_cast<std::size_t>(g.teeth) : 1;
        const double base_angle =
            pi / 2 + inv(p.rb, p.rp) + (2 * pi / g.teeth - g.backlash / p.rp) * 0.25;
        const auto& flank = std::get<dsn::Spline>(d.records[0].body);
        const auto& mirrored = std::get<dsn::Spline>(d.records[c].body);
        // Every node from node 1 on lies on the involute, and from segment 2 on every
        // segment's midpoint does.
        for (std::size_t k = 1; k < flank.nodes.size(); ++k)
            EXPECT_LE(involute_distance(flank.nodes[k].point, p.rb, base_angle), 1e-12 * p.rp);
        double worst_first = 0, worst = 0;
        for (std::size_t k = 1; k + 1 < flank.nodes.size(); ++k) {
            if (k >= 2) {
                EXPECT_LE(involute_distance(hermite(flank, k, 0.5), p.rb, base_angle), 1e-12 * p.rp)
                    << "segment " << k;
            }
            for (int i = 1; i < 200; ++i) {
                const double dev =
                    involute_distance(hermite(flank, k, i / 200.0), p.rb, base_angle);
                (k == 1 ? worst_first : worst) = std::max(k == 1 ? worst_first : worst, dev);
            }
        }
        std::cout << "  " << g.name << ": " << flank.nodes.size() - 2
                  << " involute segments; first " << worst_first << " (" << worst_first / p.rp
                  << "), later " << worst << " (" << worst / p.rp << ")\n";
        // The first segment starts with the involute's own vanishing derivative and is fitted at
        // its far end only; it stays close to the curve all the same.
        EXPECT_LE(worst_first, 1e-6 * p.rp);
        EXPECT_LE(worst, 1e-6 * p.rp);

        // The tooth thickness on the pitch circle, as an arc between the flank and its mirror
        // image: half the circular pitch less half the backlash.
        const double thickness =
            p.rp * (crossing_angle(flank, p.rp) - crossing_angle(mirrored, p.rp));
        EXPECT_NEAR(thickness, pi * p.rp / g.teeth - g.backlash / 2, 1e-6 * p.rp);
    }
}

}  // namespace
