// The warning about a radial foot that standard mates cut into. Below its base circle the tooth
// has a straight radial foot, where a generated gear would be undercut; the tip of a mate of many
// teeth sweeps through that corner of the tooth space and cuts into the foot, so the pair binds.
#pragma once

#include <optional>

namespace gear {

// The tooth as the cut depends on it: one gear's proportions (drawing units).
struct FootGeometry {
    int teeth = 0;
    double pitch_radius = 0, outside_radius = 0, base_radius = 0, base_clearance = 0;
    double fillet_radius = 0, base_fillet_radius = 0;
    // The profile shift and the tip shortening as lengths; the radii above are the shifted
    // ones. A shifted gear meets its unshifted mates at the centre distance at which the pair
    // has no play, and a rack with its pitch line on this gear's pitch circle.
    double shift = 0, tip_shortening = 0;
};

// The backlash (arc length on the pitch circle) that a pair of this gear, made without
// backlash, and a standard mate of `mate_teeth` teeth needs so that the mate's tips clear the
// radial feet. A standard mate has the same pitch, pressure angle, addendum and tip fillet and no
// backlash, and runs at the standard centre distance. The rule: the mate's tip fillet (its
// corner when there is none) follows the mate's rolling motion; the cut of one flank is how far
// that circle reaches past the radial line of the foot, between the base fillet and the base
// circle, turned into pinion rotation at the depth where it reaches furthest; a tooth is cut on
// both flanks at once near the line of centres, so the pair needs at each position the cut of
// the one flank plus the cut of the other flank at the mirrored position, and the rule takes
// the most over one pitch. 0 or less: no cut.
double mate_tip_cut(const FootGeometry& g, double mate_teeth);

// A cut smaller than this, a millionth of the pitch radius, is no cut: it lies below any
// machining tolerance and below what the design-file tool's mesh check counts as overlap.
double foot_cut_tolerance(const FootGeometry& g);

struct FootCutLimit {
    int largest_clear_mate = 0;  // standard mates of more teeth than this cut into the foot
    double rack_backlash = 0;    // the play a pair with a rack needs, the most of any mate
};

// Empty when the gear has no radial foot (its root circle is not below its base circle) or when
// not even a rack cuts into it by more than half of `backlash` (each tooth is thinned by half the
// gear's backlash, and that is the play the gear gives a pair) and the tolerance.
std::optional<FootCutLimit> foot_cut_limit(const FootGeometry& g, double backlash);

// The least profile shift (a length, the gear's own included) with which a rack no longer cuts
// into the radial foot by more than half of `backlash` and the tolerance: the gear's own shift
// when it already clears; empty when only a root circle at or above the base circle would.
std::optional<double> least_clearing_shift(const FootGeometry& g, double backlash);

// The run's check: when the gear's radial foot is cut into by standard mates, an "Info" box says
// so, with the remedies. The gear is written all the same. Reads the run's parameters and
// proportions. A gear with a generated root has no radial foot: for it the note on an undercut
// (generated_root.hpp) is shown instead.
void warn_of_radial_foot_cut();

}  // namespace gear
