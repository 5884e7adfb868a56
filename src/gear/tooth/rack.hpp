// The rack: the part that a gear of infinitely many teeth becomes. Frame: the pitch (datum) line
// is the x axis, the teeth point towards +y, tooth k is centred on x = k * pitch from x = 0;
// drawing units. The flanks are straight lines at the pressure angle (measured from +y), the
// tips and the roots straight lines parallel to the pitch line, rounded by the tip and base
// fillets.
#pragma once

#include <string>

#include "gear/records.hpp"

namespace gear {

struct RackShape {
    double pitch = 0;           // from one tooth centre to the next: pi / DP
    double addendum = 0;        // tip line above the pitch line
    double dedendum = 0;        // root line below the pitch line
    double half_thickness = 0;  // half the tooth's width on the pitch line
    double angle = 0;           // of the flanks from the tooth's centre line, radians
    double tip_fillet = 0, root_fillet = 0;
    double back_depth = 0;  // of the back edge below the root line
};

// The rack of the run: addendum and dedendum those of the gear of the same tooth count that
// the proportions describe, flank angle acos(base radius / pitch radius), each tooth thinned by
// half the backlash on the pitch line.
[[nodiscard]] RackShape rack_shape(const ToothProportionRecord& p, double backlash,
                                   double tip_fillet, double root_fillet, double diametral_pitch);

// The x of the tip fillet's centre of the right flank of the tooth at x = 0 (the top land runs
// from -x to x), and of the root fillet's centre beside that flank (its contact with the root
// line).
[[nodiscard]] double rack_tip_corner(const RackShape& r);
[[nodiscard]] double rack_root_corner(const RackShape& r);

// The largest root fillet, up to `radius`, whose two fillets of one tooth space meet at most in
// its middle.
[[nodiscard]] double largest_rack_root_fillet(const RackShape& r, double radius);

// Why the rack cannot be drawn, or empty.
[[nodiscard]] std::string rack_refusal(const RackShape& r, int teeth);

// Writes the rack of the run to run_state.dsn_stream: the layer-name record, then tooth by
// tooth its flanks, root fillets, tip fillets, top land and root line, for one tooth or for
// every tooth followed by the ends and the back edge. Returns 0, -1 on a failed write.
int generate_rack();

}  // namespace gear
