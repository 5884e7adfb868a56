// The vector functions on arrays of three doubles. Each reads its inputs before it writes its
// output, so an output may be the same array as an input.
#include "host/vector_functions.hpp"

#include <cmath>

namespace host {

void vec_normalize(double* v) {
    const double length = vec_length(v);
    if (length == 0.0) return;  // no direction to keep: the zero vector stays zero
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void vec_scale(double* v, double s) {
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

void vec_add(double* out, const double* a, const double* b) {
    const double x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void vec_cross(double* out, const double* a, const double* b) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void vec_between(double* out, const double* a, const double* b) {
    const double x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double vec_length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double point_distance(const double* a, const double* b) {
    double d[3];
    vec_between(d, a, b);
    return vec_length(d);
}

}  // namespace host
