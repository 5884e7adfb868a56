// Tests of the outline analysis: records joined by their end points in any order and direction,
// gaps paired with their two records, branch points, corners against smooth joins, pieces of no
// extent, the radii and the tooth count.
#include <gtest/gtest.h>

#include <cmath>

#include "dsn/outline.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;
using dsn_test::pi;

TEST(DsnOutline, SquareInAnyOrderAndDirectionIsClosedWithFourCorners) {
    DsnBytes b;
    b.layer_name(5, 13, "Gear");  // not a piece of the outline
    b.line({2, 2}, {0, 2}).line({2, 0}, {0, 0}).line({0, 2}, {0, 0}).line({2, 0}, {2, 2});
    dsn::Outline o = dsn::analyse_outline(b.parse());
    EXPECT_EQ(o.curve_count, 4u);
    EXPECT_TRUE(o.closed());
    ASSERT_EQ(o.chains.size(), 1u);
    EXPECT_TRUE(o.chains[0].closed);
    EXPECT_EQ(o.chains[0].count, 4u);
    EXPECT_TRUE(o.gaps.empty());
    ASSERT_EQ(o.corners.size(), 4u);
    for (const dsn::Corner& c : o.corners) EXPECT_NEAR(c.turn, pi / 2, 1e-12);
    EXPECT_FALSE(o.tangent_continuous());
    EXPECT_NEAR(o.largest_radius, std::sqrt(8.0), 1e-12);
    EXPECT_EQ(o.smallest_radius, 0);
    // Chained pieces follow each other: each ends where the next starts.
    std::span<const dsn::ChainPiece> chain = o.pieces_of(o.chains[0]);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const dsn::ChainPiece& p = chain[i];
        const dsn::ChainPiece& q = chain[(i + 1) % chain.size()];
        auto leave = *o.junction_of(p.record, !p.reversed);
        auto enter = *o.junction_of(q.record, q.reversed);
        EXPECT_EQ(leave, enter);
    }
}

TEST(DsnOutline, CircleOfTwoArcsIsClosedAndTangentContinuous) {
    DsnBytes b;
    b.two_arc_circle(2);
    dsn::Outline o = dsn::analyse_outline(b.parse());
    EXPECT_TRUE(o.tangent_continuous());
    EXPECT_NEAR(o.smallest_radius, 2, 1e-15);
    EXPECT_NEAR(o.largest_radius, 2, 1e-15);
    EXPECT_EQ(o.tooth_count, 0);
}

TEST(DsnOutline, MirroredArcsJoinSmoothlyWithTheirNeighbours) {
    // The upper half of the unit circle as a quarter arc from (0, 1) counter-clockwise and its
    // mirror image in the y axis (normal -z, clockwise), closed by a line along the x axis.
    DsnBytes b;
    b.arc({0, 0}, 1, {0, 1}, pi / 2, 1).arc({0, 0}, -1, {0, 1}, pi / 2, 1);
    b.line({-1, 0}, {1, 0});
    dsn::Outline o = dsn::analyse_outline(b.parse());
    EXPECT_TRUE(o.closed());
    // Smooth at the top, where the arcs meet; right angles where the line meets them.
    ASSERT_EQ(o.corners.size(), 2u);
    for (const dsn::Corner& c : o.corners) {
        EXPECT_NEAR(std::fabs(c.point.x), 1, 1e-12);
        EXPECT_NEAR(c.turn, pi / 2, 1e-12);
    }
}

TEST(DsnOutline, GapsAreListedWithTheirTwoRecords) {
    struct Case {
        double shift;  // of one corner of the 1 by 1 square, in y
        bool closed;
    } cases[] = {{1e-10, true}, {2e-9, false}, {1e-3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        DsnBytes b;
        b.line({0, 0}, {1, 0}).line({1, c.shift}, {1, 1}).line({1, 1}, {0, 1}).line({0, 1}, {0, 0});
        dsn::Outline o = dsn::analyse_outline(b.parse());
        EXPECT_EQ(o.closed(), c.closed);
        if (c.closed) continue;
        ASSERT_EQ(o.gaps.size(), 1u);
        const dsn::Gap& g = o.gaps[0];
        EXPECT_NEAR(g.distance, c.shift, 1e-15);
        EXPECT_EQ(std::min(g.a.record, g.b.record), 0u);
        EXPECT_EQ(std::max(g.a.record, g.b.record), 1u);
        EXPECT_NE(g.a.at_end, g.b.at_end);  // the end of the first, the start of the second
        EXPECT_TRUE(o.loose_ends.empty());
        EXPECT_EQ(o.chains.size(), 1u);
        EXPECT_FALSE(o.chains[0].closed);
    }
}

TEST(DsnOutline, EndsMeetAcrossTheBoundariesOfTheJoiningCells) {
    // The joining sorts ends into grid cells of 2^-19 of the drawing's extent, here 1024: so
    // (512, 0) is a corner of four cells. The two ends of the split corner lie either side of it
    // in each of the ways neighbouring cells touch; within the join tolerance (about 1.4e-6) they
    // meet, beyond it they leave a gap.
    struct Case {
        double sx, sy;
    } directions[] = {{1, 1}, {1, -1}, {1, 0}, {0, 1}};
    for (const Case& c : directions) {
        for (double e : {2e-7, 1e-6}) {
            SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " by " << e);
            DsnBytes b;
            b.line({0, 0}, {512 - e * c.sx, -e * c.sy})
                .line({1024, 0}, {512 + e * c.sx, e * c.sy})  // run backwards, into the corner
                .line({1024, 0}, {1024, 1024})
                .line({1024, 1024}, {0, 1024})
                .line({0, 1024}, {0, 0});
            dsn::Outline o = dsn::analyse_outline(b.parse());
            EXPECT_EQ(o.closed(), e < 5e-7) << o.gaps.size() << " gaps";
        }
    }
}

TEST(DsnOutline, EndsWithinOneJoiningCellMeetOnlyWithinTheTolerance) {
    // The same square, its split corner now in the middle of a cell (512.001, 0.001), far from
    // the cell's sides, where the two ends are compared with nothing else: they meet when they
    // lie within the join tolerance (about 1.4e-6) of each other, and not when just beyond it.
    for (double apart : {0.0, 4e-7, 2e-6, 1e-4}) {
        SCOPED_TRACE(apart);
        DsnBytes b;
        b.line({0, 0}, {512.001 - apart / 2, 0.001})
            .line({1024, 0}, {512.001 + apart / 2, 0.001})
            .line({1024, 0}, {1024, 1024})
            .line({1024, 1024}, {0, 1024})
            .line({0, 1024}, {0, 0});
        dsn::Outline o = dsn::analyse_outline(b.parse());
        EXPECT_EQ(o.closed(), apart < 1e-6) << o.gaps.size() << " gaps";
    }
}

TEST(DsnOutline, BranchesAndLooseEndsMakeItOpen) {
    DsnBytes branch;
    branch.square(1).line({0, 0}, {-1, -1});
    dsn::Outline o = dsn::analyse_outline(branch.parse());
    EXPECT_FALSE(o.closed());
    EXPECT_EQ(o.branches.size(), 1u);
    EXPECT_EQ(o.loose_ends.size(), 1u);  // the far end of the extra line has no partner

    DsnBytes nothing;
    nothing.point({1, 1});
    EXPECT_FALSE(dsn::analyse_outline(nothing.parse()).closed());
}

TEST(DsnOutline, PiecesOfNoExtentAreLeftOut) {
    // A base fillet of radius 0 is a point: the pieces beside it meet directly.
    DsnBytes b;
    b.line({0, 0}, {1, 0})
        .arc({1, 0}, 1, {1, 0}, pi / 2, 0)
        .line({1, 0}, {0, 1})
        .line({0, 1}, {0, 0});
    dsn::Outline o = dsn::analyse_outline(b.parse());
    EXPECT_TRUE(o.closed());
    ASSERT_EQ(o.degenerate.size(), 1u);
    EXPECT_EQ(o.degenerate[0], 1u);
}

// A star of n points as lines: teeth that rise from radius 1 to radius 2.
DsnBytes star(int n, int leave_out = -1) {
    DsnBytes b;
    for (int i = 0; i < 2 * n; ++i) {
        if (i == leave_out) continue;
        double a0 = pi * i / n, a1 = pi * (i + 1) / n;
        double r0 = i % 2 ? 2 : 1, r1 = i % 2 ? 1 : 2;
        b.line({r0 * std::cos(a0), r0 * std::sin(a0)}, {r1 * std::cos(a1), r1 * std::sin(a1)});
    }
    return b;
}

TEST(DsnOutline, CountsTeethAlongTheOutlineAlsoAcrossGaps) {
    EXPECT_EQ(dsn::analyse_outline(star(20).parse()).tooth_count, 20);
    EXPECT_EQ(dsn::analyse_outline(star(3).parse()).tooth_count, 3);
    // One flank missing leaves an open chain; the tooth beside the hole is still one tooth.
    dsn::Outline open = dsn::analyse_outline(star(7, 4).parse());
    EXPECT_FALSE(open.closed());
    EXPECT_EQ(open.tooth_count, 7);
}

// Every junction of two ends is a corner, listed in the order of the junctions.
void expect_corners_in_order(const dsn::Outline& o, std::size_t count) {
    ASSERT_EQ(o.corners.size(), count);
    for (std::size_t k = 1; k < o.corners.size(); ++k) {
        const dsn::EndRef& a = o.corners[k - 1].a;
        const dsn::EndRef& b = o.corners[k].a;
        ASSERT_LT(*o.junction_of(a.record, a.at_end), *o.junction_of(b.record, b.at_end));
    }
}

TEST(DsnOutline, ManyEndsJoinAsFewDo) {
    // Few ends are sorted into their cells by comparison, many (here 80 000) by radix, and more
    // (280 000) keyed, sorted and classified in pieces on several threads: either way every
    // junction is found, and a missing flank leaves exactly its one gap.
    for (int n : {7, 20000, 70000}) {
        SCOPED_TRACE(n);
        dsn::Outline closed = dsn::analyse_outline(star(n).parse());
        EXPECT_TRUE(closed.closed());
        EXPECT_EQ(closed.chains.size(), 1u);
        EXPECT_EQ(closed.junction_count(), static_cast<std::size_t>(2 * n));
        EXPECT_EQ(closed.tooth_count, n);
        expect_corners_in_order(closed, 2 * n);
        dsn::Outline open = dsn::analyse_outline(star(n, 5).parse());
        EXPECT_EQ(open.gaps.size(), 1u);
        EXPECT_EQ(open.tooth_count, n);
        expect_corners_in_order(open, 2 * n - 2);
    }
}

}  // namespace
