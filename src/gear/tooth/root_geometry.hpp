// The foot of the tooth: the root circle, and where the base fillet sits between the root circle
// and the flank. Shared by the flank, the base fillet, the root arc and the checks of the tooth.
//
// Frame as for the involute: gear centre at the origin, the computed flank left of the +y centre
// line, polar angles counter-clockwise from +x in radians, the tooth space at larger polar angles
// than the flank. Two models of the foot:
//  - root circle at or below the base circle: the flank runs down the radial line at base_angle
//    to the point where the base fillet, touching the root circle from outside, touches that line;
//  - root circle above the base circle: the flank is the involute alone; the base fillet touches
//    the involute from the tooth-space side and the root circle from outside.
#pragma once

#include "gear/records.hpp"
#include "geometry/vector.hpp"

namespace gear {

// True when the root circle (root_radius, records.hpp) lies above the base circle: a negative
// clearance.
bool root_above_base(const ToothProportionRecord& p);

// Roll angle of the involute at radius r (r at or above the base circle).
double roll_at_radius(double r, const ToothProportionRecord& p);

// With the root circle above the base circle, a base fillet of radius bf touching the flank at
// roll angle t has its centre on the involute's normal, bf out into the tooth space. The gap is
// that centre's distance from the gear centre less rr + bf: negative while the fillet would cut
// the root circle, zero where it touches it. Needs involute_origin at the flank's base angle.
double base_contact_gap(double roll, double bf, double rr);

// The bracket of the contact search: the involute's roll angles at the root circle (where the
// gap is below zero for bf > 0) and at the circle bf above it (where it is above zero).
struct RollBracket {
    double low, high;
};
RollBracket base_contact_bracket(double bf, const ToothProportionRecord& p);

// The search stops when the bracket is this narrow (radians of roll): the contact then lies
// within about 1e-14 of the base radius of the true one along the flank, far below the billionth
// of the pitch radius to which the outline's pieces must meet.
inline constexpr double base_contact_tolerance = 1.0e-14;
// Roll brackets are at most a few radians wide; 100 halvings pass the tolerance long before.
inline constexpr int base_contact_max_steps = 100;

// The roll angle at which a base fillet of radius bf touches the flank, with the root circle above
// the base circle; a fillet of 0 touches where the involute crosses the root circle. Needs
// involute_origin at the flank's base angle.
double find_base_contact_roll(double bf, const ToothProportionRecord& p);

// The base fillet of a root above the base circle: where it touches the flank, the unit normal
// of the flank there pointing into the tooth space, and its centre.
struct BaseFilletPlace {
    double roll;
    geometry::db_point contact;
    geometry::db_point normal;
    geometry::db_point centre;
};
BaseFilletPlace place_base_fillet(double bf, const ToothProportionRecord& p);

// The polar angle of the base fillet's centre, which is also that of its point on the root circle
// (beta), for either model: base_fillet_root_angle (base_fillet.hpp) for the radial foot, and
// the contact search above for a root above the base circle, which needs involute_origin at
// base_angle as well.
double base_fillet_centre_angle(double base_angle, double bf, const ToothProportionRecord& p);

// The sweep of the root arc from beta across the tooth space to the neighbour's mirrored fillet:
// negative when the two base fillets of one tooth space overlap.
double root_arc_sweep(double beta, const ToothProportionRecord& p);

}  // namespace gear
