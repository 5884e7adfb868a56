// Points, vectors and 4x4 matrices: the value types with which all geometry of the gear is
// computed and moved. Matrices act on points as rows (x, y, z, 1) times the matrix, so the
// translation lives in row 3 and column 3 stays (0, 0, 0, 1). The members that are not inline
// are in matrix.cpp.
#pragma once

#include <cmath>
#include <cstdio>

namespace geometry {

// The plain point record; also the form in which points go into the design file. An array of
// three doubles is used in its place wherever a function takes double*.
struct db_point {
    double x;
    double y;
    double z;

    double* data() { return &x; }
    const double* data() const { return &x; }
};

class CVector {
  public:
    CVector() : x(0.0), y(0.0), z(0.0) {}
    explicit CVector(const double* a) : x(a[0]), y(a[1]), z(a[2]) {}
    CVector(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    // The vector from the first point to the second.
    CVector(double x1, double y1, double z1, double x2, double y2, double z2)
        : x(x2 - x1), y(y2 - y1), z(z2 - z1) {}
    CVector(const db_point& from, const db_point& to)
        : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z) {}
    explicit CVector(const db_point& p) : x(p.x), y(p.y), z(p.z) {}

    // Dot product.
    double operator*(const CVector& v) const { return x * v.x + y * v.y + z * v.z; }
    double Magnitude() const { return std::sqrt(MagnitudeSq()); }
    double MagnitudeSq() const { return x * x + y * y + z * z; }
    double Magnitude2d() const { return std::sqrt(x * x + y * y); }

    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetZ() const { return z; }
    void GetVector(db_point& out) const { out = {x, y, z}; }
    void GetVector(double* out) const {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
    void SetX(double vx) { x = vx; }
    void SetY(double vy) { y = vy; }
    void SetZ(double vz) { z = vz; }
    void SetXY(double vx, double vy) {
        x = vx;
        y = vy;
    }
    void SetXYZ(double vx, double vy, double vz) {
        x = vx;
        y = vy;
        z = vz;
    }
    void SetVector(const CVector& v) { *this = v; }

    // Scales the vector to length 1 in place. A zero (or non-finite) vector is left as it is
    // and -1 is returned, since it has no direction; otherwise 0.
    int Normalize();

    double x;
    double y;
    double z;
};

class CMatrix {
  public:
    // Every element is 0 after construction, the diagonal too: callers that need a diagonal
    // write it themselves (or call Identity).
    CMatrix();

    void Identity();
    // Replaces q by the image of p under the row-vector convention; p and q may be the same
    // point, which is how every caller uses it. Defined here so that the turning of every copy
    // of a gear's tooth is compiled in place.
    void TransformPoint(const db_point& p, db_point& q) const {
        // Read the point first: q may be p itself.
        const double x = p.x, y = p.y, z = p.z;
        q.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        q.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        q.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }
    // The image of a direction: the linear part alone, no translation.
    void TransformDirection(const db_point& v, db_point& out) const {
        const double x = v.x, y = v.y, z = v.z;
        out.x = x * m[0][0] + y * m[1][0] + z * m[2][0];
        out.y = x * m[0][1] + y * m[1][1] + z * m[2][1];
        out.z = x * m[0][2] + y * m[1][2] + z * m[2][2];
    }

    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }

    void GetMatrix(double out[4][4]) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out[r][c] = m[r][c];
    }
    void GetColumnVector(CVector& v, int c) const { v.SetXYZ(m[0][c], m[1][c], m[2][c]); }
    void SetColumnVector(const CVector& v, int c) {
        m[0][c] = v.x;
        m[1][c] = v.y;
        m[2][c] = v.z;
    }
    void GetTranslationVector(CVector& v) const { v.SetXYZ(m[3][0], m[3][1], m[3][2]); }
    void SetTranslationVector(double x, double y, double z) {
        m[3][0] = x;
        m[3][1] = y;
        m[3][2] = z;
    }
    void SetTranslationMatrix(double x, double y, double z) {
        Identity();
        SetTranslationVector(x, y, z);
    }

    // The sixteen elements row by row, each an 8-byte little-endian double (128 bytes in one
    // write). Returns 0, or -1 when the stream took fewer bytes.
    int WriteToFile(std::FILE* stream) const;
    // One fprintf of the sixteen elements row by row through a format of the caller's own that
    // consumes sixteen doubles.
    int WriteToFile(std::FILE* stream, const char* format) const;

  private:
    double m[4][4];
};

}  // namespace geometry
