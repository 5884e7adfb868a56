// The entity classes of the design file: the generic entity header CGenHead and the point, line,
// arc and spline entities built on it, with the plain records that hold their data. Each entity
// writes its own record with WriteToFile and is moved with a CMatrix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "geometry/record_io.hpp"
#include "geometry/vector.hpp"

namespace geometry {

// The entity header, the first 8 bytes of every record.
struct db_gen_header {
    byte type;
    byte flags;
    byte layer;
    byte color;
    std::uint32_t extra;
};

struct db_line {
    db_point start;
    db_point end;
};

// An arc lies in the plane through center perpendicular to normal; it starts at
// center + radius * begin_vector and sweeps angle radians counter-clockwise seen from the tip of
// the normal. An angle of 2 pi is a full circle.
struct db_arc {
    db_point center;
    db_point normal;        // unit vector
    db_point begin_vector;  // unit vector
    double angle;
    double radius;
};

// One spline node. Segment k runs from node k to node k + 1 as the cubic Hermite curve whose end
// derivatives are h_k * tangent_k and h_k * tangent_(k+1).
struct ssegment {
    db_point point;
    db_point tangent;  // its length matters
    double h;
};

// Entities are values: they are copied, never destroyed through a pointer to the base.
class CGenHead {
  public:
    explicit CGenHead(byte type) : head_{type, 0, 0, 0, 0} {}
    CGenHead(byte type, byte color) : head_{type, 0, 0, color, 0} {}
    CGenHead(byte type, byte color, byte layer) : head_{type, 0, layer, color, 0} {}
    explicit CGenHead(const db_gen_header& h) : head_(h) {}
    CGenHead(const CGenHead&) = default;
    CGenHead& operator=(const CGenHead&) = default;

    byte GetType() const { return head_.type; }
    byte GetFlags() const { return head_.flags; }
    byte GetLayer() const { return head_.layer; }
    byte GetColor() const { return head_.color; }
    std::uint32_t GetExtra() const { return head_.extra; }
    void SetColor(byte color) { head_.color = color; }
    void SetLayer(byte layer) { head_.layer = layer; }
    void SetFlags(byte flags) { head_.flags = flags; }
    void GetHeader(db_gen_header& out) const { out = head_; }

    // Writes the 8-byte entity header alone; 0, or -1 when the stream took fewer bytes.
    virtual int WriteToFile(std::FILE* stream) const;

    // Entities are used as values and never deleted through a CGenHead pointer, so the
    // destructor need not be virtual.
    ~CGenHead() = default;

  protected:
    void EncodeHeader(RecordEncoder& out) const {
        out.Header(head_.type, head_.flags, head_.layer, head_.color, head_.extra);
    }

  private:
    db_gen_header head_;
};

class C3dPoint final : public CGenHead {
  public:
    C3dPoint() : CGenHead(point_type), point_{0.0, 0.0, 0.0} {}
    C3dPoint(double x, double y, double z) : CGenHead(point_type), point_{x, y, z} {}
    explicit C3dPoint(const db_point& p) : CGenHead(point_type), point_(p) {}
    explicit C3dPoint(const db_gen_header& h) : CGenHead(h), point_{0.0, 0.0, 0.0} {}
    C3dPoint(double x, double y, double z, const db_gen_header& h) : CGenHead(h), point_{x, y, z} {}
    C3dPoint(const db_point& p, const db_gen_header& h) : CGenHead(h), point_(p) {}
    explicit C3dPoint(byte color) : CGenHead(point_type, color), point_{0.0, 0.0, 0.0} {}
    C3dPoint(double x, double y, double z, byte color)
        : CGenHead(point_type, color), point_{x, y, z} {}
    C3dPoint(const db_point& p, byte color) : CGenHead(point_type, color), point_(p) {}
    C3dPoint(byte color, byte layer) : CGenHead(point_type, color, layer), point_{0.0, 0.0, 0.0} {}
    C3dPoint(double x, double y, double z, byte color, byte layer)
        : CGenHead(point_type, color, layer), point_{x, y, z} {}
    C3dPoint(const db_point& p, byte color, byte layer)
        : CGenHead(point_type, color, layer), point_(p) {}
    C3dPoint(const C3dPoint&) = default;
    C3dPoint& operator=(const C3dPoint&) = default;
    ~C3dPoint() = default;

    void SetXYZ(double x, double y, double z) { point_ = {x, y, z}; }
    double GetX() const { return point_.x; }
    double GetY() const { return point_.y; }
    double GetZ() const { return point_.z; }
    void GetPoint(db_point& out) const { out = point_; }
    double Distance(const C3dPoint& q) const { return Distance(q.point_); }
    double Distance(const db_point& q) const { return CVector(q, point_).Magnitude(); }
    void Transform(const CMatrix& m) { m.TransformPoint(point_, point_); }

    int WriteToFile(std::FILE* stream) const override;

  private:
    db_point point_;
};

class CLine final : public CGenHead {
  public:
    CLine() : CGenHead(line_type), line_{} {}
    CLine(double x1, double y1, double z1, double x2, double y2, double z2)
        : CGenHead(line_type), line_{{x1, y1, z1}, {x2, y2, z2}} {}
    explicit CLine(const db_line& l) : CGenHead(line_type), line_(l) {}
    explicit CLine(const db_gen_header& h) : CGenHead(h), line_{} {}
    CLine(double x1, double y1, double z1, double x2, double y2, double z2, const db_gen_header& h)
        : CGenHead(h), line_{{x1, y1, z1}, {x2, y2, z2}} {}
    CLine(const db_line& l, const db_gen_header& h) : CGenHead(h), line_(l) {}
    explicit CLine(byte color) : CGenHead(line_type, color), line_{} {}
    CLine(double x1, double y1, double z1, double x2, double y2, double z2, byte color)
        : CGenHead(line_type, color), line_{{x1, y1, z1}, {x2, y2, z2}} {}
    CLine(const db_line& l, byte color) : CGenHead(line_type, color), line_(l) {}
    CLine(byte color, byte layer) : CGenHead(line_type, color, layer), line_{} {}
    CLine(double x1, double y1, double z1, double x2, double y2, double z2, byte color, byte layer)
        : CGenHead(line_type, color, layer), line_{{x1, y1, z1}, {x2, y2, z2}} {}
    CLine(const db_line& l, byte color, byte layer) : CGenHead(line_type, color, layer), line_(l) {}
    CLine(const CLine&) = default;
    CLine& operator=(const CLine&) = default;
    ~CLine() = default;

    void SetLine(const db_point& start, const db_point& end) { line_ = {start, end}; }
    void SetStartPoint(const db_point& p) { line_.start = p; }
    void SetEndPoint(const db_point& p) { line_.end = p; }
    void GetStartPoint(db_point& out) const { out = line_.start; }
    void GetEndPoint(db_point& out) const { out = line_.end; }
    // Only the point's coordinates change; its header stays as it was.
    void GetStartPoint(C3dPoint& out) const {
        out.SetXYZ(line_.start.x, line_.start.y, line_.start.z);
    }
    void GetEndPoint(C3dPoint& out) const { out.SetXYZ(line_.end.x, line_.end.y, line_.end.z); }
    double GetLength() const { return CVector(line_.start, line_.end).Magnitude(); }
    void GetLineVector(CVector& v) const { v = CVector(line_.start, line_.end); }
    void GetDirectionVector(CVector& v) const {
        GetLineVector(v);
        v.Normalize();
    }
    void Transform(const CMatrix& m) {
        m.TransformPoint(line_.start, line_.start);
        m.TransformPoint(line_.end, line_.end);
    }

    int WriteToFile(std::FILE* stream) const override;

  private:
    db_line line_;
};

class CSpline;

class CArc final : public CGenHead {
  public:
    // An arc entity whose fields are all zero: center at the origin, so an arc that was never
    // set is told apart by its center's height.
    CArc(byte color, byte layer) : CGenHead(arc_type, color, layer), arc_{} {}
    CArc(const CArc&) = default;
    CArc& operator=(const CArc&) = default;
    ~CArc() = default;

    void SetArc(const db_arc& a) { arc_ = a; }
    void GetArc(db_arc& out) const { out = arc_; }
    void GetCenter(db_point& out) const { out = arc_.center; }
    void GetCenter(C3dPoint& out) const { out.SetXYZ(arc_.center.x, arc_.center.y, arc_.center.z); }
    void GetNormal(db_point& out) const { out = arc_.normal; }
    void GetNormal(C3dPoint& out) const { out.SetXYZ(arc_.normal.x, arc_.normal.y, arc_.normal.z); }
    void GetBeginVector(db_point& out) const { out = arc_.begin_vector; }
    void GetBeginVector(C3dPoint& out) const {
        out.SetXYZ(arc_.begin_vector.x, arc_.begin_vector.y, arc_.begin_vector.z);
    }
    double GetRadius() const { return arc_.radius; }
    double GetAngle() const { return arc_.angle; }
    void SetCenter(const db_point& p) { arc_.center = p; }
    void SetCenter(const C3dPoint& p) { arc_.center = {p.GetX(), p.GetY(), p.GetZ()}; }
    void SetNormal(const CVector& v) { arc_.normal = {v.x, v.y, v.z}; }
    void SetBeginVector(const CVector& v) { arc_.begin_vector = {v.x, v.y, v.z}; }
    void SetRadius(double r) { arc_.radius = r; }
    void SetAngle(double a) { arc_.angle = a; }

    // 1 when the arc sweeps a full turn (within the common tolerance), else 0.
    int IsCircle() const;
    // The point at sweep angle s from the start (s = 0 is the start, s = angle the end).
    void PointAt(double s, db_point& out) const;
    // Replaces the arc by its exact image under a matrix that keeps circles circles (rotations,
    // reflections, uniform scaling, translations). A reflection reverses the sense of the arc:
    // its image keeps the mapped begin vector and the sweep and gets the negated normal.
    void Transform(const CMatrix& m);
    // Fills s with a cubic Hermite spline that follows the arc: one segment per started quarter
    // turn, node tangents of the length that puts each segment's midpoint on the circle.
    void ConvertToSpline(CSpline& s) const;
    // The image of the arc under a matrix that may not keep it circular, as a spline; the arc
    // itself is unchanged.
    void ScaleTransform(const CMatrix& m, CSpline& s) const;

    int WriteToFile(std::FILE* stream) const override;

  private:
    db_arc arc_;
};

class CSpline final : public CGenHead {
  public:
    CSpline();
    CSpline(byte color, byte layer);
    CSpline(const CSpline& other);
    CSpline& operator=(const CSpline& other);
    ~CSpline() { DeleteMemory(); }

    // Gives the spline an array of n nodes (0 to 65535), all zero; the caller fills them.
    void SetNumberOfPoints(int n);
    int GetNumberOfNodes() const { return node_count_; }

    // Node accessors: the index must be below the node count.
    ssegment& operator[](int i);
    const ssegment& operator[](int i) const;
    void SetNode(int i, const ssegment& n) { (*this)[i] = n; }
    void GetNode(int i, ssegment& n) const { n = (*this)[i]; }
    void SetNodePoint(int i, const double* p) { (*this)[i].point = {p[0], p[1], p[2]}; }
    void SetNodePoint(int i, const db_point& p) { (*this)[i].point = p; }
    void GetNodePoint(int i, double* p) const {
        const db_point& q = (*this)[i].point;
        p[0] = q.x;
        p[1] = q.y;
        p[2] = q.z;
    }
    void SetNodeTangent(int i, const double* t) { (*this)[i].tangent = {t[0], t[1], t[2]}; }
    void SetNodeTangent(int i, const CVector& t) { (*this)[i].tangent = {t.x, t.y, t.z}; }
    void GetNodeTangent(int i, double* t) const {
        const db_point& q = (*this)[i].tangent;
        t[0] = q.x;
        t[1] = q.y;
        t[2] = q.z;
    }
    void SetNodeHValue(int i, double h) { (*this)[i].h = h; }
    double GetNodeHValue(int i) const { return (*this)[i].h; }

    short GetType() const { return spline_type_; }
    void SetType(short type) { spline_type_ = type; }
    double GetStartParameter() const { return start_parameter_; }
    double GetEndParameter() const { return end_parameter_; }
    void SetStartParameter(double p) { start_parameter_ = p; }
    void SetEndParameter(double p) { end_parameter_ = p; }

    // Node points move as points, tangents as directions (linear part only); h values stay.
    void Transform(const CMatrix& m);

    int WriteToFile(std::FILE* stream) const override;

  private:
    void DeleteMemory();

    std::uint16_t node_count_ = 0;
    std::int16_t spline_type_ = 1;  // 1: cubic Hermite
    double start_parameter_ = 0.0;
    double end_parameter_ = 0.0;
    std::unique_ptr<ssegment[]> nodes_;
};

// The spline type that every spline here carries: cubic Hermite segments.
inline constexpr std::int16_t hermite_spline_type = 1;

}  // namespace geometry
