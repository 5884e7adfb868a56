// The involute of the base circle: radius, polar angle, point and tangent for a base-circle
// angle, and the involute function of a radius.
#include "gear/tooth/involute.hpp"

#include <cmath>

#include "gear/records.hpp"

namespace gear {

namespace {
// The absolute value makes angles equally far on either side of involute_origin give the same
// roll, so `side` alone picks the flank.
double roll_angle(double phi) { return std::fabs(phi - involute_origin); }
}  // namespace

double involute_radius(double phi) {
    const double t = roll_angle(phi);
    // The unrolled tangent, rb * t long, meets the base radius at a right angle: t = 0.75 gives r
    // = 1.25 rb.
    return ToothProportions.base_radius * std::sqrt(t * t + 1.0);
}

double involute_radius_rate(double phi) {
    const double t = roll_angle(phi);
    return ToothProportions.base_radius / std::sqrt(t * t + 1.0) * t;
}

double involute_function(double r) {
    // Needs r no smaller than the base radius; below it the ratio exceeds 1 and acos returns NaN.
    const double alpha = std::acos(ToothProportions.base_radius / r);
    return std::tan(alpha) - alpha;
}

double involute_polar_angle(double phi, int side) {
    return side * involute_function(involute_radius(phi)) + involute_origin;
}

double involute_angle_rate(double phi, int side) {
    const double t = roll_angle(phi);
    // With alpha = atan(t) the involute function is t - atan(t), whose derivative is this
    // quotient: 0.36 at t = 0.75.
    return side * (t * t) / (1.0 + t * t);
}

int involute_point(geometry::db_point& point, double phi, int side) {
    const double r = involute_radius(phi);
    const double theta = involute_polar_angle(phi, side);
    point = {r * std::cos(theta), r * std::sin(theta), 0.0};
    return 0;
}

int involute_tangent(geometry::db_point& vector, double phi, int side) {
    const double r = involute_radius(phi);
    const double dr = involute_radius_rate(phi);
    const double theta = involute_polar_angle(phi, side);
    const double dtheta = involute_angle_rate(phi, side);
    const double c = std::cos(theta), s = std::sin(theta);
    // Product rule on (r cos theta, r sin theta), both rates taken per unit of roll, not of phi.
    vector = {dr * c - r * dtheta * s, dr * s + r * dtheta * c, 0.0};
    return 0;
}

}  // namespace gear
