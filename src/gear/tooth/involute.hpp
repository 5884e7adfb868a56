// The involute of the base circle (involute.cpp); the tooth angles that place it are set by
// compute_tooth_angles (tooth_angles.hpp) and held with involute_origin in the tooth state.
//
// Frame: the gear centre is the origin, the computed tooth's centre line is the +y axis (polar
// angle pi/2), everything lies in z = 0, polar angles run counter-clockwise from +x, in radians.
// A point of the involute is addressed by a base-circle angle phi; its roll angle is
// t = |phi - involute_origin|, 0 where the involute leaves the base circle. side -1 is the flank
// that the generator builds (left of the centre line), whose polar angle falls towards the
// centre line as the radius grows.
#pragma once

#include "gear/tooth/tooth_state.hpp"
#include "geometry/vector.hpp"

namespace gear {

double involute_radius(double phi);
double involute_radius_rate(double phi);  // dr/dt
double involute_function(double r);       // tan(alpha) - alpha, alpha = acos(rb / r)
double involute_polar_angle(double phi, int side);
double involute_angle_rate(double phi, int side);  // d(theta)/dt
int involute_point(geometry::db_point& point, double phi, int side);
// The derivative of the point with respect to the roll angle: outwards along the flank, of
// length rb * t, so it vanishes on the base circle.
int involute_tangent(geometry::db_point& vector, double phi, int side);

}  // namespace gear
