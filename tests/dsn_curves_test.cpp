// Tests of the curve evaluation: the Bezier points of a Hermite segment against the Hermite
// basis, arcs and mirrored arcs in the plane, end directions, and distances from the origin.
#include <gtest/gtest.h>

#include <cmath>

#include "dsn/curves.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;
using dsn_test::pi;

void expect_near(const dsn::Point& p, double x, double y, double tolerance = 1e-12) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

TEST(DsnCurves, SplineSegmentIsTheHermiteCurveAndItsBezier) {
    // h scales both end tangents of the segment that starts at its node; the second node's h
    // belongs to the next segment only.
    DsnBytes b;
    b.spline({{{0, 0}, {3, 0}, 2}, {{1, 1}, {0, 3}, 7}, {{2, 0}, {3, -3}, 1}});
    dsn::Drawing d = b.parse();
    const dsn::Spline& s = std::get<dsn::Spline>(d.records[0].body);

    dsn::Bezier z = dsn::segment_bezier(s, 0);
    expect_near(z.p1, 2, 0);   // P0 + 2 (3, 0) / 3
    expect_near(z.p2, 1, -1);  // P1 - 2 (0, 3) / 3
    expect_near(z.p3, 1, 1);

    // The Hermite basis, independently: C(t) = h00 P0 + h10 hT0 + h01 P1 + h11 hT1, with P0 at
    // the origin.
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        SCOPED_TRACE(t);
        double h10 = t * t * t - 2 * t * t + t;
        double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        double x = h10 * 6 + h01 * 1, y = h01 * 1 + h11 * 6;
        expect_near(dsn::segment_point(s, 0, t), x, y);
    }
    expect_near(dsn::segment_derivative(s, 0, 0), 6, 0);
    expect_near(dsn::segment_derivative(s, 0, 1), 0, 6);
    expect_near(dsn::segment_derivative(s, 1, 0), 0, 21);  // node 1's h = 7

    std::optional<dsn::CurveEnds> e = dsn::curve_ends(d.records[0]);
    ASSERT_TRUE(e);
    expect_near(e->start_direction, 1, 0);
    expect_near(e->end_direction, std::sqrt(0.5), -std::sqrt(0.5));
}

TEST(DsnCurves, ArcAndItsMirrorImageRunOppositeWays) {
    // From (1, 1) counter-clockwise about (1, 0) to the origin, and its mirror image in the y
    // axis, which keeps begin vector and sweep and turns the normal round.
    DsnBytes b;
    b.arc({1, 0}, 1, {0, 1}, pi / 2, 1).arc({-1, 0}, -1, {0, 1}, pi / 2, 1);
    dsn::Drawing d = b.parse();
    struct Case {
        double start_x, sweep, start_dx, end_dy;
    } cases[] = {{1, pi / 2, -1, -1}, {-1, -pi / 2, 1, -1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const dsn::Arc& a = std::get<dsn::Arc>(d.records[i].body);
        std::optional<dsn::CurveEnds> e = dsn::curve_ends(d.records[i]);
        expect_near(e->start, cases[i].start_x, 1);
        expect_near(e->end, 0, 0);
        expect_near(e->start_direction, cases[i].start_dx, 0);
        expect_near(e->end_direction, 0, cases[i].end_dy);
        std::optional<dsn::PlaneArc> p = dsn::plane_arc(a);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->start, pi / 2, 1e-15);
        EXPECT_NEAR(p->sweep, cases[i].sweep, 1e-15);
        EXPECT_FALSE(dsn::is_full_circle(a));
    }
}

TEST(DsnCurves, RadiusRangeFindsInnerPointsNotOnlyEnds) {
    DsnBytes b;
    b.line({-1, 2}, {1, 2});                  // nearest at its middle
    b.arc({0, 0}, 1, {1, 0}, 3 * pi / 2, 3);  // a plain arc about the origin
    b.arc({1, 0}, 1, {0, -1}, pi, 1);         // from (1, -1) through its farthest point (2, 0)
    b.spline({{{-1, 1}, {2, 2}, 1}, {{1, 1}, {2, -2}, 1}});  // rises to y = 1.5 at x = 0
    dsn::Drawing d = b.parse();
    struct Case {
        double smallest, largest;
    } cases[] = {{2, std::sqrt(5.0)}, {3, 3}, {std::sqrt(2.0), 2}, {std::sqrt(2.0), 1.5}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        dsn::RadiusRange r = dsn::radius_range(d.records[i]);
        EXPECT_NEAR(r.smallest, cases[i].smallest, 1e-12);
        EXPECT_NEAR(r.largest, cases[i].largest, 1e-12);
    }
}

TEST(DsnCurves, SamplesStayWithinTheChordTolerance) {
    DsnBytes b;
    b.arc({0, 0}, 1, {1, 0}, 2 * pi, 5);
    b.spline({{{0, 0}, {10, 0}, 1}, {{1, 1}, {0, 10}, 1}});
    dsn::Drawing d = b.parse();
    for (const dsn::Record& r : d.records) {
        std::vector<dsn::Point> points = dsn::sample_curve(r, 1e-4);
        ASSERT_GE(points.size(), 2u);
        std::optional<dsn::CurveEnds> e = dsn::curve_ends(r);
        EXPECT_EQ(points.front().x, e->start.x);
        EXPECT_EQ(points.back().y, e->end.y);
    }
    // Every chord midpoint of the circle lies within the tolerance of the circle.
    std::vector<dsn::Point> circle = dsn::sample_curve(d.records[0], 1e-4);
    for (std::size_t i = 0; i + 1 < circle.size(); ++i) {
        dsn::Point m = 0.5 * (circle[i] + circle[i + 1]);
        EXPECT_LE(5 - dsn::length(m), 1e-4 + 1e-12);
    }
    EXPECT_TRUE(dsn::is_full_circle(std::get<dsn::Arc>(d.records[0].body)));
}

}  // namespace
