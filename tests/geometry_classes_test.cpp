// Points, vectors, matrices and the entity classes: their arithmetic, their transforms (the
// mirror image of an arc above all) and the spline's node ownership and index checks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/geometry.hpp"
#include "support_geometry.hpp"
#include "support_hermite.hpp"

using namespace geometry;
using geometry_support::capture;
using geometry_support::f64_at;

namespace {

constexpr double pi = std::numbers::pi;

void expect_point(const db_point& p, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

CMatrix mirror_x() {
    CMatrix m;
    m[0][0] = -1.0;
    m[1][1] = m[2][2] = m[3][3] = 1.0;
    return m;
}

CMatrix rotation(double a) {
    CMatrix m;
    m[0][0] = std::cos(a);
    m[0][1] = -std::sin(a);
    m[1][0] = std::sin(a);
    m[1][1] = std::cos(a);
    m[2][2] = m[3][3] = 1.0;
    return m;
}

TEST(GeometryVector, ConstructionAndMagnitudes) {
    db_point from{1, 1, 0}, to{4, 5, 0};
    CVector v(from, to);
    EXPECT_EQ(v.x, 3.0);
    EXPECT_EQ(v.y, 4.0);
    EXPECT_EQ(v.Magnitude(), 5.0);
    CVector w(1, 1, 0, 4, 5, 0);
    EXPECT_EQ(w * v, 25.0);
    CVector u(3, 4, 12);
    EXPECT_EQ(u.Magnitude2d(), 5.0);
    EXPECT_EQ(u.Magnitude(), 13.0);
    EXPECT_EQ(u.MagnitudeSq(), 169.0);
    u.Normalize();
    EXPECT_NEAR(u.Magnitude(), 1.0, 1e-15);
    CVector zero;
    EXPECT_EQ(zero.Normalize(), -1);
    EXPECT_EQ(zero.Magnitude(), 0.0);  // no direction: left as it is, not NaN
}

TEST(GeometryMatrix, ConstructionIsAllZeroAndIdentityWritesRowByRow) {
    CMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], 0.0);
    m.Identity();
    const auto bytes = capture([&](std::FILE* f) { m.WriteToFile(f); });
    ASSERT_EQ(bytes.size(), 128u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(f64_at(bytes, 8 * static_cast<std::size_t>(i)), i % 5 == 0 ? 1.0 : 0.0) << i;
    // Row order, not column order: element [0][1] is the second double.
    m[0][1] = 2.5;
    const auto row = capture([&](std::FILE* f) { m.WriteToFile(f); });
    EXPECT_EQ(f64_at(row, 8), 2.5);
}

TEST(GeometryMatrix, TranslationRotationAndColumns) {
    CMatrix m;
    m.SetTranslationMatrix(1, 2, 3);
    db_point p{1, 1, 1};
    m.TransformPoint(p, p);
    expect_point(p, 2, 3, 4, 0);
    CVector t;
    m.GetTranslationVector(t);
    EXPECT_EQ(t.x, 1.0);
    EXPECT_EQ(t.z, 3.0);

    const double a = 0.3;
    CMatrix r = rotation(a);
    db_point up{0, 1, 0};
    r.TransformPoint(up, up);
    expect_point(up, std::sin(a), std::cos(a), 0);  // clockwise seen from +z
    // A translation added to a rotation moves the rotated point.
    r.SetTranslationVector(10, 0, 0);
    db_point q{0, 1, 0};
    r.TransformPoint(q, q);
    expect_point(q, 10 + std::sin(a), std::cos(a), 0);
    CVector column;
    r.GetColumnVector(column, 3);
    EXPECT_EQ(column.Magnitude(), 0.0);
    r.SetColumnVector(CVector(7, 8, 9), 2);
    EXPECT_EQ(r[1][2], 8.0);
    EXPECT_EQ(r[3][0], 10.0);  // the translation row is untouched
}

TEST(GeometryMatrix, FormattedWriteUsesRowOrder) {
    CMatrix m;
    m.Identity();
    m[3][0] = 4.0;
    std::string text;
    const auto bytes = capture(
        [&](std::FILE* f) { m.WriteToFile(f, "%g %g %g %g|%g %g %g %g|%g %g %g %g|%g %g %g %g"); });
    text.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "1 0 0 0|0 1 0 0|0 0 1 0|4 0 0 1");
}

TEST(GeometryLine, DefaultsLengthsAndMirror) {
    CLine empty;
    EXPECT_EQ(empty.GetType(), 2);
    db_point s, e;
    empty.GetStartPoint(s);
    expect_point(s, 0, 0, 0, 0);
    EXPECT_EQ(C3dPoint().GetType(), 1);

    CLine line(1, 1, 0, 4, 5, 0, 13, 5);
    EXPECT_EQ(line.GetColor(), 13);
    EXPECT_EQ(line.GetLayer(), 5);
    EXPECT_EQ(line.GetLength(), 5.0);
    CVector v;
    line.GetDirectionVector(v);
    EXPECT_NEAR(v.x, 0.6, 1e-15);
    EXPECT_NEAR(v.y, 0.8, 1e-15);

    C3dPoint p(9, 9, 9, 3, 7);
    line.GetEndPoint(p);
    EXPECT_EQ(p.GetX(), 4.0);
    EXPECT_EQ(p.GetColor(), 3);  // only the coordinates change
    EXPECT_EQ(p.GetLayer(), 7);
    EXPECT_EQ(p.GetType(), 1);

    CLine m(1, 2, 0, 3, 4, 0);
    m.Transform(mirror_x());
    m.GetStartPoint(s);
    m.GetEndPoint(e);
    expect_point(s, -1, 2, 0, 0);
    expect_point(e, -3, 4, 0, 0);
}

TEST(GeometryArc, IsCircleTolerance) {
    struct Case {
        double angle;
        int circle;
    } cases[] = {{2 * pi, 1}, {2 * pi + 0.5e-8, 1}, {2 * pi - 2e-8, 0}, {pi, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CArc arc(13, 0);
        arc.SetAngle(c.angle);
        EXPECT_EQ(arc.IsCircle(), c.circle);
    }
}

CArc quarter_arc() {
    CArc arc(13, 5);
    db_arc a{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, pi / 2, 1.0};
    arc.SetArc(a);
    return arc;
}

TEST(GeometryArc, ConstructedArcIsAllZeroWithItsHeader) {
    CArc arc(13, 5);
    db_point c;
    arc.GetCenter(c);
    expect_point(c, 0, 0, 0, 0);
    EXPECT_EQ(arc.GetType(), arc_type);
    EXPECT_EQ(arc.GetColor(), 13);
    EXPECT_EQ(arc.GetLayer(), 5);
}

TEST(GeometryArc, MirrorImageIsExactAndRunsTheOtherWay) {
    CArc arc = quarter_arc();
    db_point start, end;
    arc.PointAt(0, start);
    arc.PointAt(pi / 2, end);
    expect_point(start, 1, 1, 0);
    expect_point(end, 0, 0, 0);

    CArc image = arc;
    image.Transform(mirror_x());
    db_point c, n, b;
    image.GetCenter(c);
    image.GetNormal(n);
    image.GetBeginVector(b);
    // Exact: the begin vector and sweep are kept, the normal is negated.
    expect_point(c, -1, 0, 0, 0);
    expect_point(n, 0, 0, -1, 0);
    expect_point(b, 0, 1, 0, 0);
    EXPECT_EQ(image.GetAngle(), pi / 2);
    EXPECT_EQ(image.GetRadius(), 1.0);
    // Every point of the image is the mirror of the arc's point at the same sweep.
    for (double s = 0; s <= pi / 2; s += pi / 16) {
        db_point p, q;
        arc.PointAt(s, p);
        image.PointAt(s, q);
        expect_point(q, -p.x, p.y, p.z);
    }
}

TEST(GeometryArc, RotationAndScalingMapEveryPoint) {
    CArc arc = quarter_arc();
    CMatrix m = rotation(0.7);
    m[0][0] *= 2;  // uniform scale 2 on top of the rotation, then a shift
    m[0][1] *= 2;
    m[1][0] *= 2;
    m[1][1] *= 2;
    m[2][2] = 2;
    m.SetTranslationVector(3, -1, 0);
    CArc image = arc;
    image.Transform(m);
    EXPECT_NEAR(image.GetRadius(), 2.0, 1e-15);
    for (double s = 0; s <= pi / 2; s += pi / 8) {
        db_point p, q;
        arc.PointAt(s, p);
        m.TransformPoint(p, p);
        image.PointAt(s, q);
        expect_point(q, p.x, p.y, p.z);
    }
}

// A point of segment k of a spline at s in [0, 1], from the Hermite form.
db_point hermite(const CSpline& s, int k, double t) {
    return test_support::hermite_point(s[k], s[k + 1], t);
}

TEST(GeometryArc, SplineFormFollowsTheCircle) {
    struct Case {
        double angle;
        int segments;
    } cases[] = {{pi / 2, 1}, {0.3, 1}, {pi, 2}, {2 * pi, 4}, {-pi * 0.75, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CArc arc(4, 2);
        arc.SetArc({{1, 2, 0}, {0, 0, 1}, {1, 0, 0}, c.angle, 0.5});
        CSpline s;
        arc.ConvertToSpline(s);
        ASSERT_EQ(s.GetNumberOfNodes(), c.segments + 1);
        EXPECT_EQ(s.GetEndParameter(), c.segments);
        EXPECT_EQ(s.GetColor(), 4);
        db_point end, last;
        arc.PointAt(c.angle, end);
        s.GetNodePoint(c.segments, last.data());
        expect_point(last, end.x, end.y, end.z);
        for (int k = 0; k < c.segments; ++k) {
            const db_point mid = hermite(s, k, 0.5);
            EXPECT_NEAR(std::hypot(mid.x - 1, mid.y - 2), 0.5, 1e-14);
            // Between the nodes the cubic strays from the circle by far less than the radius.
            const db_point quarter = hermite(s, k, 0.25);
            EXPECT_NEAR(std::hypot(quarter.x - 1, quarter.y - 2), 0.5, 1e-3 * 0.5);
        }
    }
    // The scaled image leaves the arc alone.
    CArc arc = quarter_arc();
    CMatrix stretch;
    stretch.Identity();
    stretch[0][0] = 3.0;
    CSpline image;
    arc.ScaleTransform(stretch, image);
    EXPECT_EQ(arc.GetRadius(), 1.0);
    db_point p;
    image.GetNodePoint(0, p.data());
    expect_point(p, 3, 1, 0);
}

TEST(GeometrySpline, CopiesOwnTheirNodes) {
    CSpline a(13, 5);
    a.SetNumberOfPoints(3);
    for (int i = 0; i < 3; ++i) a[i] = {{double(i), 1, 0}, {1, 0, 0}, 2.0};
    a.SetEndParameter(2);
    CSpline b;
    b.SetNumberOfPoints(7);  // replaced by the copy
    b = a;
    b.Transform(mirror_x());
    db_point p;
    a.GetNodePoint(2, p.data());
    expect_point(p, 2, 1, 0, 0);  // the source is untouched
    b.GetNodePoint(2, p.data());
    expect_point(p, -2, 1, 0, 0);
    b.GetNodeTangent(0, p.data());
    expect_point(p, -1, 0, 0, 0);  // tangents move as directions
    EXPECT_EQ(b.GetNodeHValue(1), 2.0);
    EXPECT_EQ(b.GetNumberOfNodes(), 3);
    EXPECT_EQ(b.GetLayer(), 5);
    CSpline c(b);
    c.Transform(mirror_x());
    b.GetNodePoint(1, p.data());
    expect_point(p, -1, 1, 0, 0);
    // Self-assignment keeps the nodes.
    CSpline& same = c;
    c = same;
    c.GetNodePoint(1, p.data());
    expect_point(p, 1, 1, 0, 0);
}

TEST(GeometrySplineDeathTest, NodeIndexPastTheEndIsAnInternalError) {
    CSpline s;
    s.SetNumberOfPoints(4);
    double p[3];
    s.GetNodePoint(3, p);  // the last node is fine
    EXPECT_DEATH(s.GetNodePoint(4, p), "spline node index");
    EXPECT_DEATH(s.SetNodeHValue(-1, 0.0), "spline node index");
}

}  // namespace

namespace {

// Many turned arcs and a spline larger than a block, written to `stream`; a record for another
// stream in the middle of them.
void write_gear_like(std::FILE* stream, std::FILE* other) {
    CArc arc = quarter_arc();
    const CMatrix turn = rotation(0.001);
    for (int i = 0; i < 15000; ++i) {
        arc.WriteToFile(stream);
        arc.Transform(turn);
        if (i == 7000) arc.WriteToFile(other);
    }
    CSpline big(3, 1);
    big.SetNumberOfPoints(20000);  // 1.1 MB of nodes
    for (int i = 0; i < 20000; ++i) big[i].point = {i * 1.0, 0, 0};
    big.WriteToFile(stream);
    arc.WriteToFile(stream);
}

ssize_t refuse_writes(void*, const char*, size_t) { return -1; }

}  // namespace

TEST(GeometryRecordBlock, GathersTheBytesOfSingleWritesAndKeepsTheirErrors) {
    // Through a block, the bytes and their order are those written one record at a time, also
    // past a block's size and for a record larger than a block; a write to another stream goes
    // there at once.
    std::vector<std::uint8_t> other_single, other_gathered;
    const std::vector<std::uint8_t> single = capture([&](std::FILE* stream) {
        other_single = capture([&](std::FILE* other) { write_gear_like(stream, other); });
    });
    const std::vector<std::uint8_t> gathered = capture([&](std::FILE* stream) {
        other_gathered = capture([&](std::FILE* other) {
            RecordBlock block(stream);
            write_gear_like(stream, other);
            EXPECT_EQ(block.Flush(), 0);
        });
    });
    EXPECT_GT(single.size(), 2 * RecordBlock::capacity);
    EXPECT_TRUE(single == gathered);
    EXPECT_EQ(other_single.size(), 96u);
    EXPECT_TRUE(other_single == other_gathered);

    // A stream that takes nothing: the block's write fails, Flush tells it and the stream's
    // error is set, as a record's own write would have left it.
    cookie_io_functions_t functions{nullptr, refuse_writes, nullptr, nullptr};
    std::FILE* full = ::fopencookie(nullptr, "w", functions);
    ASSERT_NE(full, nullptr);
    {
        RecordBlock block(full);
        CArc arc = quarter_arc();
        for (int i = 0; i < 15000; ++i) arc.WriteToFile(full);
        EXPECT_EQ(block.Flush(), -1);
    }
    EXPECT_TRUE(std::ferror(full));
    std::fclose(full);
}
