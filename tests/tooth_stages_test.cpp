// The stages of one tooth on the worked 20-tooth gear: the flank spline, the tip-contact search,
// the tip fillet, the base fillet, the root arc and the top land, with their worked numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gear/records.hpp"
#include "gear/tooth/base_fillet.hpp"
#include "gear/tooth/flank.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/root_arc.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/top_land.hpp"
#include "geometry/geometry.hpp"
#include "support_gear.hpp"
#include "support_geometry.hpp"
#include "support_hermite.hpp"

namespace {

using geometry::db_point;
constexpr double deg = 180.0 / std::numbers::pi;

int gap_evaluations = 0;
double counted_gap(double x) {
    ++gap_evaluations;
    return gear::tip_contact_gap(x);
}

// The Hermite cubic of segment k at s in [0, 1].
db_point segment_point(const geometry::CSpline& s, int k, double t) {
    return test_support::hermite_point(s[k], s[k + 1], t);
}

class ToothStages : public ::testing::Test {
  protected:
    test_support::ModuleStateGuard state;
    void SetUp() override { gear_support::set_worked_gear(); }
    void Angles() {
        gear::compute_tooth_angles();
        gear::involute_origin = gear::base_angle;
    }
    geometry::CSpline flank{13, 0};
};

TEST_F(ToothStages, FlankWithoutTipFilletReachesTheOutsideCircle) {
    gear_support::set_worked_gear(0.0);
    gear::compute_tooth_angles();
    EXPECT_EQ(gear::build_flank(flank, gear::base_angle, gear::ToothProportions), 0);
    EXPECT_DOUBLE_EQ(gear::roll_end, 0.6085178231017319);
    EXPECT_NEAR(gear::roll_end * deg, 34.87, 0.005);
    ASSERT_EQ(flank.GetNumberOfNodes(), 6);
    EXPECT_EQ(flank.GetEndParameter(), 5.0);
    EXPECT_EQ(flank.GetStartParameter(), 0.0);
    EXPECT_NEAR(gear::roll_step, gear::roll_end / 4, 1e-16);
    const db_point& tip = flank[5].point;
    EXPECT_NEAR(std::hypot(tip.x, tip.y), 5.5, 1e-13);
    EXPECT_NEAR(std::atan2(tip.y, tip.x), gear::tip_angle, 1e-14);
}

TEST_F(ToothStages, FlankNodesAndTheirFittedSegments) {
    gear::compute_tooth_angles();
    gear::build_flank(flank, gear::base_angle, gear::ToothProportions);
    const double rb = gear::ToothProportions.base_radius;
    EXPECT_NEAR(gear::roll_end, 0.59808, 5e-6);
    EXPECT_NEAR(gear::roll_end * deg, 34.27, 0.005);
    ASSERT_EQ(flank.GetNumberOfNodes(), 6);

    // Node 1 on the base circle; node 0 below it, on the radial line at the base angle.
    const db_point& p1 = flank[1].point;
    EXPECT_NEAR(std::hypot(p1.x, p1.y), rb, rb * 5.0e-13 + 4e-15);  // and a few roundings
    const db_point& q = flank[0].point;
    EXPECT_NEAR(std::hypot(q.x, q.y), 4.623192735912899, 1e-14);
    EXPECT_NEAR(std::atan2(q.y, q.x), gear::base_angle, 1e-15);
    EXPECT_NEAR(q.x, -0.4313821, 5e-8);
    EXPECT_NEAR(q.y, 4.6030230, 5e-8);
    EXPECT_EQ(flank[0].h, 1.0);
    EXPECT_EQ(flank[1].h, 1.0);
    // The foot is straight and radial: node 0's tangent reaches node 1, node 1's points along it
    // with the involute's own short derivative.
    EXPECT_NEAR(flank[0].tangent.x, p1.x - q.x, 1e-15);
    EXPECT_NEAR(flank[0].tangent.y, p1.y - q.y, 1e-15);
    const db_point& t1 = flank[1].tangent;
    EXPECT_NEAR(std::hypot(t1.x, t1.y), rb * 1e-6, rb * 1e-8);
    EXPECT_NEAR(std::atan2(t1.y, t1.x), gear::base_angle, 1e-9);

    // From node 2 on each segment's midpoint is the involute's point at the middle roll angle,
    // and h times the tangent lengths are the fitted lengths at both ends.
    for (int k = 2; k + 1 < flank.GetNumberOfNodes(); ++k) {
        SCOPED_TRACE(k);
        const db_point mid = segment_point(flank, k, 0.5);
        db_point expected;
        gear::involute_point(expected, gear::involute_origin - (k - 0.5) * gear::roll_step, -1);
        EXPECT_NEAR(mid.x, expected.x, 1e-14);
        EXPECT_NEAR(mid.y, expected.y, 1e-14);
        gear::segment_fit_record fit;
        gear::fit_segment_lengths(fit, gear::involute_origin - (k - 1) * gear::roll_step, -1);
        const auto& a = flank[k];
        const auto& b = flank[k + 1];
        EXPECT_NEAR(a.h * std::hypot(a.tangent.x, a.tangent.y), fit.start, 1e-14);
        EXPECT_NEAR(a.h * std::hypot(b.tangent.x, b.tangent.y), fit.end, 1e-14);
    }
}

TEST_F(ToothStages, FitFallsBackToTheChordOnAStraightPiece) {
    Angles();
    gear::roll_step = 1e-9;  // a step so short that the curve is its chord
    gear::segment_fit_record fit{};
    gear::fit_segment_lengths(fit, gear::involute_origin - 0.3, -1);
    db_point a, b;
    gear::involute_point(a, gear::involute_origin - 0.3, -1);
    gear::involute_point(b, gear::involute_origin - 0.3 - 1e-9, -1);
    EXPECT_EQ(fit.start, std::hypot(b.x - a.x, b.y - a.y));
    EXPECT_EQ(fit.end, fit.start);
}

TEST_F(ToothStages, TipContactSearch) {
    Angles();
    const double y_tip = std::sin(gear::tip_angle) * 5.5;
    EXPECT_DOUBLE_EQ(y_tip, 5.497256715619113);
    EXPECT_NEAR(gear::tip_contact_gap(y_tip - 0.05), -0.02747, 5e-6);
    EXPECT_NEAR(gear::tip_contact_gap(5.5), 0.02537, 5e-6);
    gap_evaluations = 0;
    const double r = gear::find_root_brent(counted_gap, y_tip - 0.05, 5.5, 1e-8);
    EXPECT_NEAR(r, 5.4746646, 5e-8);
    EXPECT_EQ(gap_evaluations, 46);  // 45 passes of the loop, two evaluations before it
    EXPECT_EQ(gear::find_tip_contact_radius(), r);
    EXPECT_NEAR(gear::tip_contact_gap(r), 0.0, 1e-8);
}

// Values whose product is below 1e-16 count as zero in the search's sign test, so near a zero
// the bracket can be lost once both ends have |f| below 1e-8: the search then stops where |f|
// is about that small, which may be farther from the zero than tol.
TEST_F(ToothStages, BrentFindsZerosOfOtherFunctions) {
    struct Case {
        double (*f)(double);
        double lo, hi, zero;
    } cases[] = {
        {[](double x) { return x * x - 2.0; }, 0.0, 2.0, std::sqrt(2.0)},
        {[](double x) { return std::cos(x) - x; }, 0.0, 1.0, 0.7390851332151607},
        {[](double x) { return x - 0.25; }, 1.0, 0.0, 0.25},  // reversed bracket, straight line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zero);
        const double r = gear::find_root_brent(c.f, c.lo, c.hi, 1e-10);
        EXPECT_NEAR(r, c.zero, 1e-8);
        EXPECT_LT(std::fabs(c.f(r)), 1e-8);
        // A wide tolerance ends the search within it.
        EXPECT_NEAR(gear::find_root_brent(c.f, c.lo, c.hi, 1e-3), c.zero, 1e-3);
    }
}

TEST_F(ToothStages, TipFilletArc) {
    gear::compute_tooth_angles();
    gear::build_flank(flank, gear::base_angle, gear::ToothProportions);
    geometry::CArc arc(13, 0);
    gear::make_tip_fillet(arc, flank, gear::ToothProportions);
    db_point c, n, b;
    arc.GetCenter(c);
    arc.GetNormal(n);
    arc.GetBeginVector(b);
    EXPECT_NEAR(c.x, -0.1443649, 5e-8);
    EXPECT_NEAR(c.y, 5.4472567, 5e-8);
    EXPECT_EQ(n.z, 1.0);
    EXPECT_EQ(b.y, 1.0);
    EXPECT_EQ(arc.GetRadius(), 0.05);
    EXPECT_NEAR(arc.GetAngle() * deg, 61.09, 0.005);
    // It ends on the flank's last node, tangent to the flank there, and starts on the top land.
    db_point end, start;
    arc.PointAt(arc.GetAngle(), end);
    arc.PointAt(0.0, start);
    const auto& last = flank[5];
    EXPECT_NEAR(end.x, last.point.x, 1e-15);
    EXPECT_NEAR(end.y, last.point.y, 1e-15);
    EXPECT_NEAR(start.y, std::sin(gear::tip_angle) * 5.5, 1e-8);
    const double radial_x = end.x - c.x, radial_y = end.y - c.y;
    EXPECT_NEAR(radial_x * last.tangent.x + radial_y * last.tangent.y, 0.0, 1e-14);
}

TEST_F(ToothStages, NoTipFilletLeavesTheArcAsConstructed) {
    gear_support::set_worked_gear(0.0);
    gear::compute_tooth_angles();
    gear::build_flank(flank, gear::base_angle, gear::ToothProportions);
    geometry::CArc arc(13, 0);
    gear::make_tip_fillet(arc, flank, gear::ToothProportions);
    EXPECT_EQ(arc.GetRadius(), 0.0);
    geometry::CLine top(13, 0);
    EXPECT_EQ(gear::make_top_land(top, arc), 0);
    db_point s, e;
    top.GetStartPoint(s);
    top.GetEndPoint(e);
    EXPECT_NEAR(s.x, -0.1736911, 5e-8);
    EXPECT_NEAR(s.y, 5.4972567, 5e-8);
    EXPECT_EQ(e.x, -s.x);
    EXPECT_EQ(e.y, s.y);
    // The line joins the two flank tips.
    EXPECT_NEAR(s.x, flank[5].point.x, 1e-13);
    EXPECT_NEAR(s.y, flank[5].point.y, 1e-13);
}

TEST_F(ToothStages, TopLandStartsAboveTheTipFilletCentre) {
    gear::compute_tooth_angles();
    gear::build_flank(flank, gear::base_angle, gear::ToothProportions);
    geometry::CArc arc(13, 0);
    gear::make_tip_fillet(arc, flank, gear::ToothProportions);
    geometry::CLine top(13, 0);
    gear::make_top_land(top, arc);
    db_point s, c;
    top.GetStartPoint(s);
    arc.GetCenter(c);
    EXPECT_EQ(s.x, c.x);
    EXPECT_NEAR(s.x, -0.1443649, 5e-8);
    // It starts at the fillet's own top point, which the contact search puts on the height of
    // the flank's tip to within its tolerance.
    EXPECT_EQ(s.y, c.y + 0.05);
    EXPECT_NEAR(s.y, 5.497256715619113, 1e-8);
}

TEST_F(ToothStages, BaseFilletAndRootArc) {
    gear::compute_tooth_angles();
    geometry::CArc fillet(13, 0), root(13, 0);
    gear::make_base_fillet(fillet, gear::base_angle, flank, gear::ToothProportions);
    gear::make_root_arc(root, gear::base_angle, gear::ToothProportions);
    const double beta = 1.675055142263713;
    db_point c, b;
    fillet.GetCenter(c);
    EXPECT_NEAR(c.x, -0.4811640, 5e-8);
    EXPECT_NEAR(c.y, 4.5983576, 5e-8);
    EXPECT_NEAR(std::hypot(c.x, c.y), 4.623463103929542, 1e-14);
    EXPECT_NEAR(std::atan2(c.y, c.x), beta, 1e-15);
    EXPECT_NEAR(fillet.GetAngle(), 1.5599817, 5e-8);
    EXPECT_NEAR(fillet.GetAngle() * deg, 89.38, 0.005);
    EXPECT_EQ(fillet.GetRadius(), 0.05);
    // From the root circle to the foot point Q, tangent to the radial line there.
    db_point start, end;
    fillet.PointAt(0, start);
    fillet.PointAt(fillet.GetAngle(), end);
    EXPECT_NEAR(std::hypot(start.x, start.y), 4.573463103929543, 1e-14);
    EXPECT_NEAR(end.x, -0.4313821, 5e-8);
    EXPECT_NEAR(end.y, 4.6030230, 5e-8);
    EXPECT_NEAR(std::hypot(end.x, end.y), 4.623192735912899, 1e-14);
    EXPECT_NEAR(
        (end.x - c.x) * std::cos(gear::base_angle) + (end.y - c.y) * std::sin(gear::base_angle),
        0.0, 1e-15);

    root.GetBeginVector(b);
    EXPECT_NEAR(std::atan2(b.y, b.x), beta, 1e-15);
    EXPECT_DOUBLE_EQ(root.GetAngle(), 0.10564163442134644);
    EXPECT_NEAR(root.GetAngle() * deg, 6.05, 0.005);
    EXPECT_DOUBLE_EQ(root.GetRadius(), 4.573463103929543);
    db_point root_start;
    root.PointAt(0, root_start);
    EXPECT_NEAR(root_start.x, -0.4759605, 5e-8);
    EXPECT_NEAR(root_start.y, 4.5486291, 5e-8);
    EXPECT_NEAR(root_start.x, start.x, 1e-15);
    EXPECT_NEAR(beta + root.GetAngle(), 1.7806967766850594, 1e-15);
}

TEST_F(ToothStages, ZeroBaseFilletDegeneratesOnTheRootCircle) {
    gear_support::set_worked_gear(0.05, 0.0);
    gear::compute_tooth_angles();
    geometry::CArc fillet(13, 0), root(13, 0);
    gear::make_base_fillet(fillet, gear::base_angle, flank, gear::ToothProportions);
    gear::make_root_arc(root, gear::base_angle, gear::ToothProportions);
    db_point c, b;
    fillet.GetCenter(c);
    EXPECT_EQ(fillet.GetRadius(), 0.0);
    EXPECT_DOUBLE_EQ(fillet.GetAngle(), std::numbers::pi / 2);
    EXPECT_NEAR(std::hypot(c.x, c.y), 4.573463103929543, 1e-14);
    EXPECT_NEAR(std::atan2(c.y, c.x), gear::base_angle, 1e-15);
    root.GetBeginVector(b);
    EXPECT_NEAR(std::atan2(b.y, b.x), gear::base_angle, 1e-15);
    gear::build_flank(flank, gear::base_angle, gear::ToothProportions);
    EXPECT_NEAR(std::hypot(flank[0].point.x, flank[0].point.y), 4.573463103929543, 1e-14);
}

}  // namespace
