// The tip fillet: the arc of radius fillet_radius that blends the flank into the top land, and
// the search for the radius at which it touches the flank.
#pragma once

#include "gear/records.hpp"
#include "geometry/entities.hpp"

namespace gear {

// The radius at which the flank must end: where the tip fillet touches it, or the outside
// radius when there is no tip fillet. Needs involute_origin and tip_angle.
double find_tip_contact_radius();

// Height of the fillet centre placed against the flank at radius x, minus the height the centre
// must have to touch the top land from below.
double tip_contact_gap(double x);

// A zero of f between x1 and x2 by Brent's method (inverse quadratic interpolation and secant
// steps guarded by bisection), to within tol.
double find_root_brent(double (*f)(double), double x1, double x2, double tol);

// Sets the fillet arc from the flank's last node; leaves it as constructed without a fillet.
void make_tip_fillet(geometry::CArc& arc, geometry::CSpline& flank,
                     ToothProportionRecord& proportions);

}  // namespace gear
