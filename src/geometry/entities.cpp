// The entity records and the non-inline members of the entity classes: header, point, line, arc
// and spline records written field by field, arc and spline transforms, the arc's spline form.
#include "geometry/entities.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/assert.hpp"

namespace geometry {

namespace {

// A full turn and the common small tolerance, the same values the run sets up module-wide:
// an arc counts as a full circle when its sweep is within 1e-8 of 2 pi.
const double full_turn = 2.0 * std::acos(-1.0);
constexpr double circle_tolerance = 1.0e-8;

db_point cross(const db_point& a, const db_point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const db_point& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

double determinant3(const CMatrix& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Vectors whose length is 1 to within a few rounding errors are kept as mapped, so that exact
// images (a mirror image, a rotation) are not disturbed by a needless division.
constexpr double unit_slack = 1.0e-12;

}  // namespace

int CGenHead::WriteToFile(std::FILE* stream) const {
    unsigned char buffer[record_header_size];
    RecordEncoder out(buffer);
    EncodeHeader(out);
    return write_bytes(stream, buffer, out.size());
}

int C3dPoint::WriteToFile(std::FILE* stream) const {
    // The header and the point go out as two writes, one per part of the record.
    if (CGenHead::WriteToFile(stream) != 0) return -1;
    unsigned char buffer[24];
    RecordEncoder out(buffer);
    out.Point(point_);
    return write_bytes(stream, buffer, out.size());
}

int CLine::WriteToFile(std::FILE* stream) const {
    unsigned char buffer[record_header_size + 48];
    RecordEncoder out(buffer);
    EncodeHeader(out);
    out.Point(line_.start);
    out.Point(line_.end);
    return write_bytes(stream, buffer, out.size());
}

// ---------------------------------------------------------------------------------------------
// Arcs.

int CArc::IsCircle() const { return std::fabs(arc_.angle - full_turn) <= circle_tolerance ? 1 : 0; }

void CArc::PointAt(double s, db_point& out) const {
    const db_point& b = arc_.begin_vector;
    const db_point w = cross(arc_.normal, b);  // a quarter turn on from b about the normal
    const double c = std::cos(s), n = std::sin(s), r = arc_.radius;
    out = {arc_.center.x + r * (c * b.x + n * w.x), arc_.center.y + r * (c * b.y + n * w.y),
           arc_.center.z + r * (c * b.z + n * w.z)};
}

void CArc::Transform(const CMatrix& m) {
    m.TransformPoint(arc_.center, arc_.center);
    db_point begin, normal;
    m.TransformDirection(arc_.begin_vector, begin);
    m.TransformDirection(arc_.normal, normal);
    // An orientation-reversing matrix turns the sense of the sweep round; with the normal
    // negated the arc runs from the mapped start through the same angle to the mapped end.
    if (determinant3(m) < 0.0) normal = {-normal.x, -normal.y, -normal.z};
    const double scale = length(begin);
    if (std::fabs(scale - 1.0) > unit_slack && scale > 0.0) {
        begin = {begin.x / scale, begin.y / scale, begin.z / scale};
        arc_.radius *= scale;
    }
    const double n = length(normal);
    if (std::fabs(n - 1.0) > unit_slack && n > 0.0)
        normal = {normal.x / n, normal.y / n, normal.z / n};
    arc_.begin_vector = begin;
    arc_.normal = normal;
}

void CArc::ConvertToSpline(CSpline& s) const {
    const double quarter = full_turn * 0.25;
    // One segment per started quarter turn; the slack keeps an exact quarter turn one segment.
    int segments = static_cast<int>(std::ceil(std::fabs(arc_.angle) / quarter - 1.0e-12));
    segments = std::clamp(segments, 1, 65534);
    const double step = arc_.angle / segments;
    // A cubic whose end derivatives have the length 4 r tan(step / 4) along the circle's tangent
    // meets the circle at its ends and at its midpoint.
    const double tangent_length = 4.0 * std::tan(step * 0.25);
    const db_point& b = arc_.begin_vector;
    const db_point w = cross(arc_.normal, b);
    s.SetNumberOfPoints(segments + 1);
    s.SetType(hermite_spline_type);
    s.SetStartParameter(0.0);
    s.SetEndParameter(segments);
    s.SetColor(GetColor());
    s.SetLayer(GetLayer());
    for (int i = 0; i <= segments; ++i) {
        const double a = step * i;
        ssegment node;
        PointAt(a, node.point);
        const double c = std::cos(a), n = std::sin(a), r = arc_.radius * tangent_length;
        node.tangent = {r * (c * w.x - n * b.x), r * (c * w.y - n * b.y), r * (c * w.z - n * b.z)};
        node.h = 1.0;
        s[i] = node;
    }
}

void CArc::ScaleTransform(const CMatrix& m, CSpline& s) const {
    ConvertToSpline(s);
    s.Transform(m);
}

int CArc::WriteToFile(std::FILE* stream) const {
    unsigned char buffer[record_header_size + 88];
    RecordEncoder out(buffer);
    EncodeHeader(out);
    out.Point(arc_.center);
    out.Point(arc_.normal);
    out.Point(arc_.begin_vector);
    out.F64(arc_.angle);
    out.F64(arc_.radius);
    return write_bytes(stream, buffer, out.size());
}

// ---------------------------------------------------------------------------------------------
// Splines.

CSpline::CSpline() : CGenHead(spline_type) {}

CSpline::CSpline(byte color, byte layer) : CGenHead(spline_type, color, layer) {}

CSpline::CSpline(const CSpline& other)
    : CGenHead(other),
      node_count_(other.node_count_),
      spline_type_(other.spline_type_),
      start_parameter_(other.start_parameter_),
      end_parameter_(other.end_parameter_) {
    if (node_count_ > 0) {
        nodes_ = std::make_unique<ssegment[]>(node_count_);
        std::copy_n(other.nodes_.get(), node_count_, nodes_.get());
    }
}

CSpline& CSpline::operator=(const CSpline& other) {
    if (this == &other) return *this;
    // Build the new array first, so that a failed allocation leaves this spline as it was.
    std::unique_ptr<ssegment[]> copy;
    if (other.node_count_ > 0) {
        copy = std::make_unique<ssegment[]>(other.node_count_);
        std::copy_n(other.nodes_.get(), other.node_count_, copy.get());
    }
    CGenHead::operator=(other);
    DeleteMemory();
    nodes_ = std::move(copy);
    node_count_ = other.node_count_;
    spline_type_ = other.spline_type_;
    start_parameter_ = other.start_parameter_;
    end_parameter_ = other.end_parameter_;
    return *this;
}

void CSpline::DeleteMemory() {
    nodes_.reset();
    node_count_ = 0;
}

void CSpline::SetNumberOfPoints(int n) {
    COGMAKER_ASSERT(n >= 0 && n <= 65535, "a spline holds 0 to 65535 nodes");
    DeleteMemory();
    if (n > 0) nodes_ = std::make_unique<ssegment[]>(static_cast<std::size_t>(n));
    node_count_ = static_cast<std::uint16_t>(n);
}

ssegment& CSpline::operator[](int i) {
    COGMAKER_ASSERT(i >= 0 && i < node_count_, "spline node index past the last node");
    return nodes_[static_cast<std::size_t>(i)];
}

const ssegment& CSpline::operator[](int i) const {
    COGMAKER_ASSERT(i >= 0 && i < node_count_, "spline node index past the last node");
    return nodes_[static_cast<std::size_t>(i)];
}

void CSpline::Transform(const CMatrix& m) {
    for (std::size_t i = 0; i < node_count_; ++i) {
        m.TransformPoint(nodes_[i].point, nodes_[i].point);
        m.TransformDirection(nodes_[i].tangent, nodes_[i].tangent);
    }
}

int CSpline::WriteToFile(std::FILE* stream) const {
    // The fixed part (28 bytes) and then the nodes, 56 bytes each, in blocks of up to 64 nodes.
    constexpr std::size_t node_size = 56;
    constexpr std::size_t block_nodes = 64;
    unsigned char buffer[block_nodes * node_size];
    RecordEncoder head(buffer);
    EncodeHeader(head);
    head.U16(node_count_);
    head.U16(static_cast<std::uint16_t>(spline_type_));
    head.F64(start_parameter_);
    head.F64(end_parameter_);
    int result = write_bytes(stream, buffer, head.size());
    for (std::size_t first = 0; first < node_count_; first += block_nodes) {
        const std::size_t count = std::min<std::size_t>(block_nodes, node_count_ - first);
        RecordEncoder out(buffer);
        for (std::size_t i = first; i < first + count; ++i) {
            out.Point(nodes_[i].point);
            out.Point(nodes_[i].tangent);
            out.F64(nodes_[i].h);
        }
        if (write_bytes(stream, buffer, out.size()) != 0) result = -1;
    }
    return result;
}

}  // namespace geometry
