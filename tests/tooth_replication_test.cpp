// The writing functions that replicate the half tooth: copies made by turning the previous
// copy, mirror images before rotation, and what each function leaves in the caller's entity.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "gear/tooth/replication.hpp"
#include "geometry/geometry.hpp"
#include "support.hpp"
#include "support_geometry.hpp"

namespace {

using geometry::db_point;
using geometry_support::f64_at;
using Bytes = std::vector<std::uint8_t>;

// Runs a writing function against a temporary stream and returns what it wrote.
template <typename Write>
Bytes written(Write write) {
    return geometry_support::capture([&](std::FILE* f) {
        gear::run_state.dsn_stream = f;
        write();
        gear::run_state.dsn_stream = nullptr;
    });
}

class ToothReplication : public ::testing::Test {
  protected:
    test_support::ModuleStateGuard state;
    geometry::CMatrix rotation, mirror;
};

TEST_F(ToothReplication, MatricesTurnClockwiseAndMirrorInTheCentreLine) {
    gear::make_rotation_matrix(rotation, 4);
    db_point p{0, 1, 0};
    rotation.TransformPoint(p, p);
    EXPECT_NEAR(p.x, 1.0, 1e-15);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
    EXPECT_EQ(rotation[3][3], 1.0);
    EXPECT_EQ(rotation[2][0], 0.0);
    EXPECT_EQ(&gear::make_mirror_matrix(mirror), &mirror);
    db_point q{2, 3, 4};
    mirror.TransformPoint(q, q);
    EXPECT_EQ(q.x, -2.0);
    EXPECT_EQ(q.y, 3.0);
    EXPECT_EQ(q.z, 4.0);
}

TEST_F(ToothReplication, LineCopiesTurnThePreviousCopy) {
    gear::make_rotation_matrix(rotation, 3);
    geometry::CLine line(0, 1, 0, 0, 2, 0, 13, 0);
    const Bytes b = written([&] { gear::write_line_copies(line, rotation, 3); });
    ASSERT_EQ(b.size(), 3u * 56);
    const double s = std::sqrt(3.0) / 2;
    const double expected[3][4] = {{0, 1, 0, 2}, {s, -0.5, 2 * s, -1}, {-s, -0.5, -2 * s, -1}};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::size_t at = 56 * k + 8;
        EXPECT_NEAR(f64_at(b, at), expected[k][0], 1e-15);
        EXPECT_NEAR(f64_at(b, at + 8), expected[k][1], 1e-15);
        EXPECT_NEAR(f64_at(b, at + 24), expected[k][2], 1e-15);
        EXPECT_NEAR(f64_at(b, at + 32), expected[k][3], 1e-15);
    }
    // The caller's line is the third copy.
    db_point start;
    line.GetStartPoint(start);
    EXPECT_NEAR(start.x, -s, 1e-15);
}

TEST_F(ToothReplication, CountOneWritesWithoutTurning) {
    gear::make_rotation_matrix(rotation, 3);
    gear::make_mirror_matrix(mirror);
    geometry::CLine line(0, 1, 0, 0, 2, 0);
    const Bytes b = written([&] { gear::write_line_copies(line, rotation, 1); });
    ASSERT_EQ(b.size(), 56u);
    EXPECT_EQ(f64_at(b, 16), 1.0);
    geometry::CArc arc(13, 0);
    arc.SetArc({{1, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0.5, 0.25});
    const Bytes pair = written([&] { gear::write_arc_pair(arc, rotation, mirror, 1); });
    ASSERT_EQ(pair.size(), 2u * 96);
    EXPECT_EQ(f64_at(pair, 8), 1.0);             // the arc as it is
    EXPECT_EQ(f64_at(pair, 96 + 8), -1.0);       // then its mirror image
    EXPECT_EQ(f64_at(pair, 96 + 8 + 40), -1.0);  // with the normal negated
}

TEST_F(ToothReplication, PairsWriteAllTurnedCopiesThenTheMirroredOnes) {
    gear::make_rotation_matrix(rotation, 3);
    gear::make_mirror_matrix(mirror);
    geometry::CSpline spline(13, 0);
    spline.SetNumberOfPoints(2);
    spline[0] = {{-1, 2, 0}, {0, 1, 0}, 1.0};
    spline[1] = {{-1, 3, 0}, {0, 1, 0}, 1.0};
    spline.SetEndParameter(1);
    const Bytes b = written([&] { gear::write_spline_pair(spline, rotation, mirror, 3); });
    const std::size_t record = 28 + 2 * 56;
    ASSERT_EQ(b.size(), 6 * record);
    // Records 0 to 2: the spline turned 0, 1, 2 steps; 3 to 5: its mirror image likewise.
    const double a = 2 * std::numbers::pi / 3;
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const double c = std::cos(a * k), s = std::sin(a * k);
        EXPECT_NEAR(f64_at(b, k * record + 28), -1 * c + 2 * s, 1e-15);
        EXPECT_NEAR(f64_at(b, k * record + 36), 1 * s + 2 * c, 1e-15);
        EXPECT_NEAR(f64_at(b, (k + 3) * record + 28), 1 * c + 2 * s, 1e-15);
        EXPECT_NEAR(f64_at(b, (k + 3) * record + 36), -1 * s + 2 * c, 1e-15);
    }

    // The arc pair leaves the caller's arc as it was, so it can be handed on again.
    geometry::CArc arc(13, 0);
    arc.SetArc({{1, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0.5, 0.25});
    const Bytes first = written([&] { gear::write_arc_pair(arc, rotation, mirror, 3); });
    const Bytes again = written([&] { gear::write_arc_pair(arc, rotation, mirror, 3); });
    EXPECT_EQ(first.size(), 6u * 96);
    EXPECT_EQ(first, again);
}

}  // namespace
