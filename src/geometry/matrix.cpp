// The non-inline members of CVector and CMatrix: normalising, the identity, transforming a point
// or a direction under the row-vector convention, and writing a matrix out.
#include <cmath>

#include "geometry/record_io.hpp"
#include "geometry/vector.hpp"

namespace geometry {

int CVector::Normalize() {
    const double length = Magnitude();
    // A vector of length zero has no direction to keep: leave it as it is.
    if (!(length > 0.0) || !std::isfinite(length)) return -1;
    x /= length;
    y /= length;
    z /= length;
    return 0;
}

CMatrix::CMatrix() : m{} {}

void CMatrix::Identity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

void CMatrix::TransformPoint(const db_point& p, db_point& q) const {
    // Read the point first: q may be p itself.
    const double x = p.x, y = p.y, z = p.z;
    q.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    q.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    q.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

void CMatrix::TransformDirection(const db_point& v, db_point& out) const {
    const double x = v.x, y = v.y, z = v.z;
    out.x = x * m[0][0] + y * m[1][0] + z * m[2][0];
    out.y = x * m[0][1] + y * m[1][1] + z * m[2][1];
    out.z = x * m[0][2] + y * m[1][2] + z * m[2][2];
}

int CMatrix::WriteToFile(std::FILE* stream) const {
    unsigned char buffer[16 * 8];
    RecordEncoder out(buffer);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.F64(m[r][c]);
    return write_bytes(stream, buffer, out.size());
}

int CMatrix::WriteToFile(std::FILE* stream, const char* format) const {
    return std::fprintf(stream, format, m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1],
                        m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1],
                        m[3][2], m[3][3]) < 0
               ? -1
               : 0;
}

}  // namespace geometry
