// The run's rules for a generated root: the cutter tip's correction, the checks of the cutter
// and the note on undercut gears.
#include "gear/tooth/generated_root.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/c_locale.hpp"
#include "gear/tooth/generated_fillet.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// Whether the proportions make circles in their order, so that the cutter can be worked out at
// all; what is wrong with them otherwise is for the tooth's checks to say.
bool cutter_defined(const ToothProportionRecord& p) {
    return p.tooth_count >= 1 && std::isfinite(p.pitch_radius) && std::isfinite(p.base_radius) &&
           std::isfinite(p.base_clearance) && std::isfinite(p.outside_radius) &&
           p.base_radius > 0.0 && p.base_radius < p.pitch_radius && root_radius(p) > 0.0 &&
           root_radius(p) < p.pitch_radius && std::isfinite(GearParameters.backlash);
}

// The tooth angle of the run's gear, leaving the module's tooth angles as they were.
double run_base_angle() {
    const double base = base_angle, tip = tip_angle;
    compute_tooth_angles();
    const double angle = base_angle;
    base_angle = base;
    tip_angle = tip;
    return angle;
}

// Six digits, rounded down: a radius that is told and still fits.
double shown_below(double value) {
    if (!(value > 0.0)) return value;
    const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(value)));
    const double shown = std::floor(value * scale) / scale;
    return shown > 0.0 && shown <= value ? shown : value;
}

}  // namespace

bool correct_cutter_tip_radius() {
    if (!generated_root_requested()) return false;
    const ToothProportionRecord& p = ToothProportions;
    double& radius = GearParameters.base_fillet_radius;
    if (!cutter_defined(p) || !(radius > 0.0)) return true;
    const double largest = largest_cutter_tip_radius(p, run_base_angle());
    // Pointed cutter teeth are refused by the tooth's checks.
    if (!(largest >= 0.0) || radius <= largest) return true;
    const double fitting = shown_below(largest);
    const std::string text = "Base fillet radius " + base::significant(radius) +
                             " is too large for the tips of the cutter that generates the root. "
                             "Set to " +
                             base::significant(fitting) + ", the largest that fits.";
    radius = fitting;
    host::show_info_box(text.c_str());
    return true;
}

double generated_flank_start_roll() {
    return find_root_join(run_cutter(ToothProportions, base_angle)).roll;
}

std::string check_cutter_fits(double r_end) {
    const ToothProportionRecord& p = ToothProportions;
    const double bf = GearParameters.base_fillet_radius;
    if (cutter_tip_room(p, base_angle) < 0.0)
        return "With " + std::to_string(p.tooth_count) +
               " teeth the teeth of the rack that would cut the root come to a point above the "
               "root circle radius " +
               base::significant(root_radius(p)) +
               ": the tooth space is too narrow for so deep a root. A shallower root in gear.cfg "
               "would make the gear.";
    const double largest = largest_cutter_tip_radius(p, base_angle);
    // The correction sets six digits rounded down; a hair above the limit is its rounding.
    if (bf > largest * (1.0 + 1e-12))
        return "The base fillet radius " + base::significant(bf) +
               " is too large for the tips of the cutter that generates the root: at most " +
               base::significant(shown_below(largest)) + " fits.";
    const double rb = p.base_radius;
    const double start = generated_flank_start_roll();
    const double end = std::sqrt(std::max(0.0, r_end * r_end / (rb * rb) - 1.0));
    // As for any flank: a few first steps of involute at least.
    if (!(end - start > 1.0e-5)) {
        const double from = rb * std::sqrt(1.0 + start * start);
        return "The cutter's tips cut the flank away up to the radius " + base::significant(from) +
               ", at or above the radius " + base::significant(r_end) +
               " at which the flank ends: the gear needs more teeth or a larger pressure angle.";
    }
    return {};
}

void note_generated_undercut() {
    const ToothProportionRecord& p = ToothProportions;
    const RackCutter c = run_cutter(p, base_angle);
    const RootJoin join = find_root_join(c);
    if (!join.undercut) return;
    const double rb = p.base_radius;
    const double form = rb * std::sqrt(1.0 + join.roll * join.roll);
    // Along the line of action, from where it touches the base circle: a rack of the same
    // proportions meets the flank from where its tips cross the line to the gear's tip.
    const double rack_tip_depth = c.depth - cutter_working_clearance(p);
    const double rack_start = c.pitch_radius * c.sin_a - rack_tip_depth / c.sin_a;
    const double tip = std::sqrt(std::max(0.0, p.outside_radius * p.outside_radius - rb * rb));
    const double base_pitch = 2.0 * std::numbers::pi * rb / p.tooth_count;
    const double whole = (tip - std::max(rack_start, 0.0)) / base_pitch;
    const double cut = (tip - std::max(rack_start, rb * join.roll)) / base_pitch;
    std::string text = "The " + std::to_string(p.tooth_count) +
                       "-tooth gear is undercut: the tips of the cutter that generates its root "
                       "cut into the flanks, whose involute now starts at the form circle of "
                       "radius " +
                       base::significant(form, 6) + " (the base circle has radius " +
                       base::significant(rb, 6) + "). ";
    if (cut < whole - 5e-4) {
        text += "Its contact ratio with a rack is about " + base::significant(cut, 3) +
                " where the whole involute would give " + base::significant(whole, 3) + ".";
    } else {
        text += "Its contact ratio with a rack stays about " + base::significant(whole, 3) +
                ": the rack's tips do not reach below the form circle.";
    }
    host::show_info_box(text.c_str());
}

}  // namespace gear
