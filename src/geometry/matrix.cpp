// The non-inline members of CVector and CMatrix: normalising, the identity and writing a matrix
// out.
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
