// The vector functions of the host run-time library: plain functions on arrays of three doubles
// (x, y, z). An output may be the same array as an input.
#pragma once

namespace host {

void vec_normalize(double* v);        // v <- v / |v|; a zero vector stays zero
void vec_scale(double* v, double s);  // v <- s v
void vec_add(double* out, const double* a, const double* b);      // out <- a + b
void vec_cross(double* out, const double* a, const double* b);    // out <- a x b
void vec_between(double* out, const double* a, const double* b);  // out <- b - a
double vec_length(const double* v);                               // |v|
double point_distance(const double* a, const double* b);          // |b - a|

}  // namespace host
