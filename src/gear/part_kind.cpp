// The proportions of a ring's tooth spaces, and the bounds of a ring and a rack.
#include "gear/part_kind.hpp"

#include <algorithm>
#include <cmath>

#include "gear/module_state.hpp"

namespace gear {

namespace {
// The addendum of the external gear whose teeth a ring's spaces are: that of its pinions.
double pinion_addendum = 0.0;
[[maybe_unused]] const bool registered = register_state_reset([] { pinion_addendum = 0.0; });
// The dialog's preview and the tooth checks put it back as they found it.
[[maybe_unused]] const bool saved = register_state_save(
    [] { return StateRestore([kept = pinion_addendum] { pinion_addendum = kept; }); });
}  // namespace

int smallest_ring_pinion(double pitch_radius, double base_radius) {
    const double c = base_radius / pitch_radius;
    const double s2 = 1.0 - c * c;
    if (!(s2 > 0.0)) return 1;
    // 2 / sin^2 lies a hair above a whole number at no angle in use; the small allowance keeps
    // the rounding of the cosine from adding a tooth.
    return std::max(1, static_cast<int>(std::ceil(2.0 / s2 - 1e-9)));
}

double interference_tip_radius(double rp, double rb, int teeth, int pinion_teeth) {
    // At the standard centre distance a = rp2 - rp1 both pitch circles touch at the pitch point;
    // the line of action runs from there at the pressure angle and touches the pinion's base
    // circle at a * sin(angle) from the point where it touches the ring's.
    const double rp1 = rp * pinion_teeth / teeth;
    const double a = rp - rp1;
    const double s = std::sqrt(std::max(0.0, 1.0 - (rb / rp) * (rb / rp)));
    return std::sqrt(rb * rb + (a * s) * (a * s));
}

void turn_proportions_inside_out(ToothProportionRecord& p) {
    const double rp = p.pitch_radius, rb = p.base_radius;
    const double dedendum = rp - root_radius(p);
    const double addendum = p.outside_radius - rp;
    pinion_addendum = addendum;
    double tip = rp - addendum;
    if (p.tooth_count > 0) {
        const int pinion = smallest_ring_pinion(rp, rb);
        if (pinion < p.tooth_count) {
            tip = std::max(tip, interference_tip_radius(rp, rb, p.tooth_count, pinion));
        }
    }
    p.outside_radius = rp + dedendum;
    p.base_clearance = rb - tip;
}

double ring_pinion_addendum() { return pinion_addendum; }

double ring_rim_radius(const ToothProportionRecord& space, double diametral_pitch) {
    return space.outside_radius + 3.0 / diametral_pitch;
}

double rack_back_depth(double diametral_pitch) { return 3.0 / diametral_pitch; }

}  // namespace gear
