// The involute functions and the tooth angles, on the worked 20-tooth gear.
#include <gtest/gtest.h>

#include <cmath>

#include "gear/records.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "support_gear.hpp"
#include "support_geometry.hpp"

namespace {

class ToothInvolute : public ::testing::Test {
  protected:
    test_support::ModuleStateGuard state;
    void SetUp() override { gear_support::set_worked_gear(); }
};

TEST_F(ToothInvolute, WorkedToothAngles) {
    EXPECT_DOUBLE_EQ(gear::involute_function(5.0), 0.01490438386733639);
    EXPECT_DOUBLE_EQ(gear::involute_function(5.5), 0.06185874636293387);
    EXPECT_EQ(gear::compute_tooth_angles(), 0);
    EXPECT_DOUBLE_EQ(gear::base_angle, 1.6642405270019778);
    EXPECT_DOUBLE_EQ(gear::tip_angle, 1.602381780639044);
}

TEST_F(ToothInvolute, BacklashThinsTheToothByAQuarterOverThePitchRadius) {
    gear::compute_tooth_angles();
    const double base = gear::base_angle, tip = gear::tip_angle;
    gear::GearParameters.backlash = 0.02;
    gear::compute_tooth_angles();
    EXPECT_NEAR(base - gear::base_angle, 0.001, 1e-15);
    EXPECT_NEAR(tip - gear::tip_angle, 0.001, 1e-15);
}

TEST_F(ToothInvolute, PointAndTangentAgreeWithTheCurve) {
    gear::compute_tooth_angles();
    gear::involute_origin = gear::base_angle;
    const double rb = gear::ToothProportions.base_radius;
    geometry::db_point p, t;
    // On the base circle: radius rb and no derivative.
    EXPECT_EQ(gear::involute_radius(gear::involute_origin), rb);
    gear::involute_tangent(t, gear::involute_origin, -1);
    EXPECT_EQ(std::hypot(t.x, t.y), 0.0);
    for (double roll : {0.1, 0.35, 0.6}) {
        SCOPED_TRACE(roll);
        const double phi = gear::involute_origin - roll;
        gear::involute_point(p, phi, -1);
        const double r = rb * std::sqrt(1 + roll * roll);
        const double alpha = std::acos(rb / r);
        EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-13);
        // The flank turns towards the centre line as it rises.
        EXPECT_NEAR(std::atan2(p.y, p.x), gear::involute_origin - (std::tan(alpha) - alpha), 1e-14);
        // The unrolled string: the point is the base-circle point at phi plus rb * roll along
        // its tangent, an independent form of the same curve.
        const double bx = rb * std::cos(phi), by = rb * std::sin(phi);
        EXPECT_NEAR(p.x, bx - rb * roll * std::sin(phi), 1e-13);
        EXPECT_NEAR(p.y, by + rb * roll * std::cos(phi), 1e-13);
        // The tangent is the derivative with respect to the roll angle.
        gear::involute_tangent(t, phi, -1);
        geometry::db_point a, b;
        const double h = 1e-6;
        gear::involute_point(a, phi + h, -1);
        gear::involute_point(b, phi - h, -1);
        EXPECT_NEAR(t.x, (b.x - a.x) / (2 * h), 1e-7);
        EXPECT_NEAR(t.y, (b.y - a.y) / (2 * h), 1e-7);
        EXPECT_NEAR(std::hypot(t.x, t.y), rb * roll, 1e-13);
    }
}

}  // namespace
