// The rack cutter that generates the root of a gear, and the envelope of its rounded tips: the
// fillet that the cutter leaves between the root circle and the involute, and where the two meet
// (tangentially, or at a corner where the cutter's tip cuts into the flank: the undercut).
//
// Frames. The gear's frame is that of the tooth: gear centre at the origin, the computed flank
// left of the +y centre line, polar angles counter-clockwise from +x, in radians. The rack's
// frame: u along its rolling line (the line that rolls on the pitch circle without slipping),
// v across it, positive away from the gear; the cutter's teeth point at the gear and their tip
// line lies at v = -depth, on the gear's root circle. At gear angle 0 the rolling line touches the
// pitch circle at (0, pitch radius), u = x there, and the cutter tooth whose right flank cuts the
// computed flank is centred at u = -pitch / 2. The gear turns counter-clockwise by phi while the
// rack moves by -r * phi along u; a rack point (u, v) then lies at R(-phi) (u - r phi, r + v) in
// the gear's frame, R a counter-clockwise rotation.
//
// The envelope of the right tip round (centre (u_c, v_c), radius rho) is addressed by a, the
// round centre's u less that of the pitch point at the moment of contact: a = u_c - r phi. The
// round touches the gear on the line from the pitch point through its centre, at the far side:
// a = 0 is its lowest point (on the root circle), and a = flank_end its tangent point with the
// straight flank, after which the straight flank cuts the involute. Lengths in drawing units.
#pragma once

#include "gear/records.hpp"
#include "geometry/vector.hpp"

namespace gear {

// Whether the run's gear has the generated root in place of the radial foot and base fillet: the
// input is set (AddedInputs.generated_root) and the gear is an external one.
bool generated_root_requested();

struct RackCutter {
    double pitch_radius = 0, base_radius = 0, root_radius = 0;
    double sin_a = 0, cos_a = 0;      // pressure angle: cos = base radius / pitch radius
    double pitch = 0;                 // circular pitch on the pitch circle
    double thickness = 0;             // the gear's tooth thickness on the pitch circle (an arc)
    double depth = 0;                 // of the tip line below the rolling line
    double tip_radius = 0;            // rho
    double round_u = 0, round_v = 0;  // the right tip round's centre at gear angle 0
    double flank_end = 0;             // a where the round hands on to the straight flank
    double base_angle = 0;            // where the gear's computed involute leaves the base circle
};

// The rack of the gear's proportions and tooth angle (base_angle, from compute_tooth_angles),
// its tips rounded with `tip_radius`.
RackCutter make_rack_cutter(const ToothProportionRecord& p, double base_angle, double tip_radius);

// The basic rack's dedendum less its addendum (the gear's own, with the run's profile shift and
// tip shortening taken back out): the cutter's straight flank must reach as deep as a mate's tips
// do, so rho * (1 - sin a) may not exceed it.
double cutter_working_clearance(const ToothProportionRecord& p);

// The largest tip radius that fits the cutter: its straight flank reaches the mate's depth and
// its two rounds of one tooth do not overlap. Below 0 when not even sharp tips fit, the cutter's
// teeth coming to a point above their tip line.
double largest_cutter_tip_radius(const ToothProportionRecord& p, double base_angle);
// The part of that limit which the rounds of one tooth set (below 0: pointed teeth).
double cutter_tip_room(const ToothProportionRecord& p, double base_angle);

// A point of the envelope and its derivative with respect to a.
struct EnvelopeSample {
    geometry::db_point point, derivative;
};
EnvelopeSample envelope_at(const RackCutter& c, double a);

// The roll angle of the involute at the form point, where the straight flank's last point
// touches it; negative when the straight flank reaches past the interference point, so that
// the tips cut into the flank.
double form_roll(const RackCutter& c);

// Where the fillet hands on to the involute: the envelope's parameter, the involute's roll
// angle there and whether it is an undercut corner (else the two touch tangentially).
struct RootJoin {
    double a = 0;
    double roll = 0;
    bool undercut = false;
};
RootJoin find_root_join(const RackCutter& c);

// The polar angle at which the fillet leaves the root circle (a = 0).
double generated_root_angle(const RackCutter& c);

// The first involute node sits at least this far (radians of roll) above the base circle, where
// the involute's tangent does not vanish yet.
inline constexpr double least_flank_roll = 1.0e-6;

}  // namespace gear
