// Tests of the check whether an outline is a simple ring: hand-built rings that cross, touch,
// fold back or stay simple, a spline whose one segment runs back along a line, and random
// polygons on a small grid (collinear and vertical edges, vertices on edges) against a check
// of every pair of edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "dsn/outline.hpp"
#include "dsn/simplicity.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;
using dsn_test::pi;

std::optional<dsn::SelfContact> contact_of(const DsnBytes& b) {
    const dsn::Drawing d = b.parse();
    return dsn::find_self_contact(d, dsn::analyse_outline(d));
}

// A ring of lines through the points in order, back to the first.
DsnBytes ring(const std::vector<dsn_test::Xyz>& points) {
    DsnBytes b;
    for (std::size_t i = 0; i < points.size(); ++i) {
        b.line(points[i], points[(i + 1) % points.size()]);
    }
    return b;
}

TEST(DsnSimplicity, RingsThatCrossTouchOrFoldBackAreFoundWithTheirRecords) {
    using Kind = dsn::SelfContact::Kind;
    struct Case {
        const char* name;
        std::function<DsnBytes()> make;
        std::optional<Kind> kind;  // empty: simple
        dsn::Point point = {};
        std::size_t record_a = 0;
        std::vector<std::size_t> record_b = {0};  // any of these
    } cases[] = {
        {"square",
         [] {
             return ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
         },
         std::nullopt},
        {"circle of two arcs", [] { return DsnBytes().two_arc_circle(3); }, std::nullopt},
        {"bow tie",
         [] {
             return ring({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
         },
         Kind::crossing,
         {1, 1},
         0,
         {2}},
        // The fourth vertex lies on the first edge: both edges there touch it.
        {"vertex on an edge",
         [] {
             return ring({{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}});
         },
         Kind::crossing,
         {2, 0},
         0,
         {2, 3}},
        // Round the origin, in from (2, 2) along the ray to (1, 1) and on: simple; back out
        // along the ray, it runs back along itself.
        {"radial edge",
         [] {
             return ring({{-2, -2}, {2, -2}, {2, 2}, {1, 1}, {-2, 2}});
         },
         std::nullopt},
        // The same, the walk round it beginning or ending on the ray.
        {"radial edge first",
         [] {
             return ring({{2, 2}, {1, 1}, {-2, 2}, {-2, -2}, {2, -2}});
         },
         std::nullopt},
        {"radial edge last",
         [] {
             return ring({{1, 1}, {-2, 2}, {-2, -2}, {2, -2}, {2, 2}});
         },
         std::nullopt},
        // In along the ray from (3, 3) to (1, 1), then back across it through (1.8, 1.2).
        {"radial run crossed",
         [] {
             return ring({{2, 2}, {1, 1}, {1.8, 1.2}, {-2, 2}, {-2, -2}, {2, -2}, {3, 3}});
         },
         Kind::crossing,
         {},
         0,
         {2}},
        {"radial fold",
         [] {
             return ring({{-2, -2}, {2, -2}, {2, 2}, {1, 1}, {1.5, 1.5}, {-2, 2}});
         },
         Kind::fold,
         {1, 1},
         2,
         {3}},
        // Up the right side to (2, 2) and back down it to (2, 1).
        {"spike",
         [] {
             return ring({{0, 0}, {2, 0}, {2, 2}, {2, 1}});
         },
         Kind::fold,
         {2, 2},
         1,
         {2}},
        // A half circle about (1, 0) from (2, 0) up to (0, 0), closed by two lines through
        // (1, 2), the first of which cuts through the arc.
        {"arc cut by a line",
         [] {
             DsnBytes b;
             b.arc({1, 0}, 1, {1, 0}, pi, 1).line({0, 0}, {1, 2}).line({1, 2}, {2, 0});
             return b;
         },
         Kind::crossing,
         {},
         0,
         {1, 2}},
        // One Hermite segment along the x axis from (0, 0) to (1, 0), its end derivatives 1
        // and beta: it runs one way only for beta up to 4, and back on itself beyond.
        {"spline running one way",
         [] {
             DsnBytes b;
             b.spline({{{0, 0}, {1, 0}, 1}, {{1, 0}, {3, 0}, 1}}).line({1, 0}, {0, 1});
             b.line({0, 1}, {0, 0});
             return b;
         },
         std::nullopt},
        {"spline running back",
         [] {
             DsnBytes b;
             b.spline({{{0, 0}, {1, 0}, 1}, {{1, 0}, {5, 0}, 1}}).line({1, 0}, {0, 1});
             b.line({0, 1}, {0, 0});
             return b;
         },
         Kind::fold,
         {},
         0,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<dsn::SelfContact> found = contact_of(c.make());
        ASSERT_EQ(found.has_value(), c.kind.has_value());
        if (!found) continue;
        EXPECT_EQ(found->kind, *c.kind);
        EXPECT_EQ(std::min(found->a.record, found->b.record), c.record_a);
        EXPECT_NE(std::find(c.record_b.begin(), c.record_b.end(),
                            std::max(found->a.record, found->b.record)),
                  c.record_b.end());
        if (c.point.x != 0 || c.point.y != 0) {
            EXPECT_NEAR(found->point.x, c.point.x, 1e-12);
            EXPECT_NEAR(found->point.y, c.point.y, 1e-12);
        }
    }
}

// Closed segments a0 a1 and b0 b1 meet, in exact arithmetic on small whole numbers.
bool segments_meet(const dsn_test::Xyz& a0, const dsn_test::Xyz& a1, const dsn_test::Xyz& b0,
                   const dsn_test::Xyz& b1) {
    auto orient = [](const dsn_test::Xyz& p, const dsn_test::Xyz& q, const dsn_test::Xyz& r) {
        const double o = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (o > 0) - (o < 0);
    };
    auto on = [&](const dsn_test::Xyz& p, const dsn_test::Xyz& q, const dsn_test::Xyz& r) {
        return orient(p, q, r) == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    const int d1 = orient(b0, b1, a0), d2 = orient(b0, b1, a1);
    const int d3 = orient(a0, a1, b0), d4 = orient(a0, a1, b1);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return on(b0, b1, a0) || on(b0, b1, a1) || on(a0, a1, b0) || on(a0, a1, b1);
}

// Every pair of edges: edges that do not follow each other must not meet; edges that do must
// not run back along each other.
bool simple_by_every_pair(const std::vector<dsn_test::Xyz>& p) {
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        const dsn_test::Xyz &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        // Consecutive: collinear and turning back.
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        if (cross == 0 && dot < 0) return false;
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (segments_meet(a, b, p[j], p[(j + 1) % n])) return false;
        }
    }
    return true;
}

TEST(DsnSimplicity, SweepAgreesWithEveryPairOnRandomPolygons) {
    std::mt19937 random(25);
    // On a grid beside the origin, and on one round it in the order of the polar angles, where
    // many wind once about the origin and are proven simple by their angles alone.
    std::uniform_int_distribution<int> beside(0, 5), round_it(-3, 3), size(3, 9);
    int simple = 0, not_simple = 0;
    for (int round = 0; round < 6000; ++round) {
        auto& coordinate = round % 2 == 0 ? beside : round_it;
        std::vector<dsn_test::Xyz> points;
        const int n = size(random);
        while (static_cast<int>(points.size()) < n) {
            const dsn_test::Xyz q = {double(coordinate(random)), double(coordinate(random))};
            // No vertex twice: a point where four ends meet is a branch of the outline, which
            // no longer is a ring.
            bool seen = false;
            for (const dsn_test::Xyz& o : points) seen = seen || (o.x == q.x && o.y == q.y);
            if (!seen) points.push_back(q);
        }
        if (round % 2 == 1) {
            // In the order of their polar angles, with two swapped now and then.
            std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
                return std::atan2(a.y, a.x) < std::atan2(b.y, b.x);
            });
            if (round % 4 == 1) std::swap(points[0], points[1 + random() % (points.size() - 1)]);
        }
        const bool expected = simple_by_every_pair(points);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(!contact_of(ring(points)).has_value(), expected);
        (expected ? simple : not_simple) += 1;
    }
    // Both kinds are well represented.
    EXPECT_GT(simple, 300);
    EXPECT_GT(not_simple, 300);
}

}  // namespace
