// The tight mesh of a pair and the tip shortening that restores the standard clearance. Both
// rest on one relation of involute gears: at centre distance d, with operating pressure angle
// alpha_d (cos alpha_d = (rb1 + rb2) / d), the play along the line of action is
// 2 (rb1 + rb2) (inv alpha_d - inv alpha_t), where alpha_t is the operating pressure angle of
// the tight mesh (inv phi = tan phi - phi); the play the tool measures is arc length on the
// gear's operating pitch circle, which is that over cos alpha_d. Lengths in drawing units.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "dsn/mesh.hpp"
#include "dsn/mesh_internal.hpp"

namespace dsn {

namespace mesh_detail {

namespace {

using std::numbers::pi;

double involute(double phi) { return std::tan(phi) - phi; }

// The angle in [0, pi/2) whose involute function is `value` (at least 0): Newton's method on
// tan - phi, whose derivative is tan^2, from an angle above the root, where it converges from
// one side.
double inverse_involute(double value) {
    if (!(value > 0)) return 0;
    double phi = std::min(1.5, std::cbrt(3 * value) + 0.1);
    for (int i = 0; i < 100; ++i) {
        const double t = std::tan(phi);
        const double step = (t - phi - value) / (t * t);
        phi -= step;
        if (!(std::fabs(step) > 1e-15 * phi)) break;
    }
    return phi;
}

// inv(alpha_t) from the least play at the pair's distance.
double tight_involute(double rb_sum, double d, double least_play) {
    const double alpha_d = std::acos(rb_sum / d);
    return involute(alpha_d) - least_play * std::cos(alpha_d) / (2 * rb_sum);
}

}  // namespace

PlayFigures play_figures(const Pair& pair, int steps) {
    const double z1 = pair.pinion.info.tooth_count, z2 = pair.gear.info.tooth_count;
    const double r2 = pair.distance * z2 / (z1 + z2);
    const double pitch = 2 * pi / z1;
    PlayFigures play{INFINITY, 0};
    const std::vector<StepResult> results = pair.steps(pitch, steps);
    for (int k = 0; k < steps; ++k) {
        const StepResult& s = results[k];
        const double backlash = (s.forward + s.reverse) * r2;
        play.least = std::min(play.least, backlash);
        play.mean += backlash / steps;
    }
    return play;
}

namespace {

// The distance at which the play that `measure` takes from the figures is 0, from a first
// guess; leaves the pair placed there.
template <class Measure>
double distance_of_no_play(Pair& pair, int steps, double d, Measure measure) {
    const MeshGear& p = pair.pinion.info;
    const MeshGear& g = pair.gear.info;
    const double rb_sum = p.base_radius + g.base_radius;
    const double lowest = rb_sum, highest = p.outside_radius + g.outside_radius;
    d = std::clamp(d, lowest + 1e-3 * (highest - lowest), highest - 1e-3 * (highest - lowest));
    // The distances known to be too close (overlap) and too far (play) so far.
    double too_close = lowest, too_far = highest;
    // Each estimate from the relation is exact for involute contact, so a few rounds settle it;
    // the bracket catches what is not involute (a tip corner in contact, interference).
    const double resolution = 1e-13 * highest;
    // The last distance with a measured play, for the secant.
    std::optional<double> last_d, last_play;
    for (int round = 0; round < 60; ++round) {
        std::optional<double> play;
        try {
            pair.place_at(d);
            play = measure(play_figures(pair, steps));
        } catch (const MeshError& e) {
            if (!e.about_distance()) throw;
        }
        double next;
        if (!play) {
            // No contact at all: the gears are apart at this distance, or so deep in each
            // other that no flanks face; the side follows from what is known.
            (d > 0.5 * (too_close + too_far) ? too_far : too_close) = d;
            next = 0.5 * (too_close + too_far);
        } else {
            if (*play == 0) return d;
            (*play < 0 ? too_close : too_far) = d;
            if (last_d && *last_play != *play) {
                // Where the contact is not all involute (interference, a tip corner) the play
                // changes with the distance as the relation does not say: the secant follows
                // the measured play.
                next = d - *play * (d - *last_d) / (*play - *last_play);
            } else {
                next = rb_sum / std::cos(inverse_involute(tight_involute(rb_sum, d, *play)));
            }
            last_d = d;
            last_play = play;
            if (!(next > too_close && next < too_far)) next = 0.5 * (too_close + too_far);
        }
        if (std::fabs(next - d) <= resolution || too_far - too_close <= resolution) {
            d = next;
            break;
        }
        d = next;
    }
    pair.place_at(d);
    return d;
}

}  // namespace

double tight_centre_distance(Pair& pair, int steps) {
    const MeshGear& p = pair.pinion.info;
    const MeshGear& g = pair.gear.info;
    // Each gear's tips on the other's root circle, the two ways averaged: for gears cut by one
    // rack this lies the standard clearance closer than the tight mesh, whatever their shifts.
    const double guess =
        0.5 * (p.outside_radius + p.root_radius + g.outside_radius + g.root_radius);
    // The flanks follow their involutes to a few ten-millionths of the pitch radius, so the play
    // of an involute pair wavers by about that from step to step: where it has no play on the
    // mean it touches at every step, and that is its tight mesh, the nearest to the involutes'.
    const double mean =
        distance_of_no_play(pair, steps, guess, [](const PlayFigures& f) { return f.mean; });
    const double touch = 1e-6 * mean * p.tooth_count / (p.tooth_count + g.tooth_count);
    if (!(play_figures(pair, steps).least < -touch)) return mean;
    // Where the play is not the involutes' (interference, a tip corner in contact), the pair
    // is placed where it does not overlap at any step.
    return distance_of_no_play(pair, steps, mean, [](const PlayFigures& f) { return f.least; });
}

void set_tip_shortening(MeshReport& r, double rack_pressure_degrees) {
    const double rb_sum = r.pinion.base_radius + r.gear.base_radius;
    const double alpha = rack_pressure_degrees * pi / 180;
    const double d = r.centre_distance;
    r.rack_pressure_angle = rack_pressure_degrees;
    const double a0 = rb_sum / std::cos(alpha);
    r.standard_centre_distance = a0;
    r.module = 2 * a0 / (r.pinion.tooth_count + r.gear.tooth_count);
    // The shifts of both gears together, as a length, from the tight mesh by the relation above
    // (a backlash made by thinning the teeth counts as a negative shift). The relation holds for
    // the involute contact, which gives the pair its most play at any step: interference and a
    // tip corner's contact only take play away.
    const double inv_t = tight_involute(rb_sum, d, r.backlash_max);
    const double shifts = a0 * (inv_t - involute(alpha)) / std::tan(alpha);
    // A gear cut by the rack moved out by x has its root circle the rack's dedendum less x below
    // its pitch circle, so the two root circles give the dedendum (their mean, for gears cut
    // alike); the standard clearance is the dedendum less the addendum of one module.
    const double dedendum = 0.5 * (a0 + shifts - r.pinion.root_radius - r.gear.root_radius);
    r.standard_clearance = dedendum - r.module;
    // What each gear's tips lack of that clearance, as the outlines place them (a tip fillet
    // lowers the top land a little below the outside circle, and leaves a little more room). A
    // ten-thousandth of a module is below what any cutter makes of a tip, and so far above the
    // error of the splines' involutes that a pair of standard gears needs none.
    auto lacking = [&](double clearance) {
        const double short_of = r.standard_clearance - clearance;
        return short_of > 1e-4 * r.module ? short_of : 0.0;
    };
    r.pinion_tip_shortening = lacking(r.pinion_tip_clearance);
    r.gear_tip_shortening = lacking(r.gear_tip_clearance);
}

}  // namespace mesh_detail

}  // namespace dsn
