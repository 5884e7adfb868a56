// The cut of a standard mate's tips into the radial foot of a tooth. Frame: this gear's centre
// at the origin, the tooth's centre line along +x; the mate's centre starts at (D, 0), D the sum
// of the pitch radii, with a tooth space facing this tooth, and both turn without backlash at
// the ratio of their tooth counts. Angles in radians, lengths in drawing units.
#include "gear/tooth/radial_foot.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/c_locale.hpp"
#include "gear/gear_inputs.hpp"
#include "gear/profile_shift.hpp"
#include "gear/records.hpp"
#include "gear/tooth/generated_root.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

using std::numbers::pi;

// The involute function of radius r on a base circle rb.
double involute_of(double rb, double r) {
    double a = std::acos(std::min(1.0, rb / r));
    return std::tan(a) - a;
}

struct Xy {
    double x = 0, y = 0;
};

// The mate's tip fillet centre (or its tip corner when there is no fillet) in the mate's tooth
// frame: centre line along +y, the flank on the left (x < 0), as the generator builds it.
// Empty when the mate's tooth has no room for its fillet.
std::optional<Xy> mate_tip_centre(double r2, double ra2, double rb2, int z2, double rf) {
    const double half_base = involute_of(rb2, r2) + (2 * pi / z2) * 0.25;
    const double tip = pi / 2 + half_base - involute_of(rb2, ra2);
    if (!(tip > pi / 2)) return std::nullopt;
    const double y_tip = ra2 * std::sin(tip);
    if (rf <= 1e-8) return Xy{ra2 * std::cos(tip), y_tip};
    auto flank = [&](double r) {
        double a = pi / 2 + half_base - involute_of(rb2, r);
        return Xy{r * std::cos(a), r * std::sin(a)};
    };
    // The fillet's centre when it touches the flank at radius r: the flank point moved by rf
    // along the inward normal.
    auto centre = [&](double r) {
        Xy p = flank(r);
        Xy q = flank(r * (1 + 1e-7));
        double tx = q.x - p.x, ty = q.y - p.y, l = std::hypot(tx, ty);
        return Xy{p.x + rf * ty / l, p.y - rf * tx / l};
    };
    double lo = y_tip - rf, hi = ra2;
    if (!(lo > rb2)) return std::nullopt;
    // The fillet touches the top land where its centre lies rf below it.
    for (int i = 0; i < 100; ++i) {
        double mid = 0.5 * (lo + hi);
        if (centre(mid).y < y_tip - rf) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    Xy c = centre(0.5 * (lo + hi));
    if (!(c.x < 0)) return std::nullopt;
    return c;
}

// The angle by which a shift (a length) widens each side of the tooth at the base circle.
double shift_widening(double rb, double r, double shift) {
    if (shift == 0) return 0;
    return shift * std::sqrt(r * r - rb * rb) / rb / r;
}

// The centre distance at which this gear, shifted, meshes without play with an unshifted mate
// whose pitch radii add up to a0: inv(alpha_w) = inv(alpha) + tan(alpha) shift / a0 and
// a_w = a0 cos(alpha) / cos(alpha_w), alpha_w found by Newton's method on the involute
// function (whose derivative is tan^2).
double shifted_centre_distance(const FootGeometry& g, double a0) {
    const double cos_alpha = g.base_radius / g.pitch_radius;
    const double alpha = std::acos(cos_alpha);
    const double target = std::tan(alpha) - alpha + std::tan(alpha) * g.shift / a0;
    double w = alpha;
    for (int i = 0; i < 60; ++i) {
        const double t = std::tan(w);
        const double step = (t - w - target) / (t * t);
        w -= step;
        if (!(std::fabs(step) > 1e-16)) break;
    }
    return a0 * cos_alpha / std::cos(w);
}

// A backlash to give, rounded up to two figures so that it is never less than needed.
std::string rounded_up(double v) {
    if (!(v > 0)) return "0";
    double unit = std::pow(10.0, std::floor(std::log10(v)) - 1);
    return base::significant(std::ceil(v / unit - 1e-9) * unit, 2);
}

}  // namespace

double foot_cut_tolerance(const FootGeometry& g) { return 1e-6 * g.pitch_radius; }

namespace {

// The positions of the mate's centre that the cut is sampled at: one pitch finely, each with the
// neighbouring teeth, and the cosine and sine of each. They depend on this gear's teeth alone, so
// a search over the mate's teeth makes them once for all its tries; the mate's turn at each
// depends on the mate's teeth too, and a search over the shift, with the mate always a rack,
// makes those once as well, row by row as a try first needs them: a try that only asks whether
// the cut passes a bound stops at the first position past it. So does the mate's tip centre,
// which a shift leaves as it is.
constexpr int cut_samples = 800;
constexpr int cut_neighbours = 3;
constexpr int cut_row = 2 * cut_neighbours + 1;

// One position: the angle of the mate's centre, its cosine and sine, and those of the mate's turn.
struct CutPosition {
    double angle, cos, sin, cos_turned, sin_turned;
};

struct CutPositions {
    int teeth = 0;
    double turn = std::numeric_limits<double>::quiet_NaN();
    int turned_rows = 0;  // the rows of `at` whose turn is made for `turn`
    std::vector<CutPosition> at;
    // The last tip centre asked for, and what it was asked with (bit for bit: a zero of either
    // sign is not the same question).
    bool has_tip = false;
    double tip_key[4] = {};
    int tip_teeth = 0;
    std::optional<Xy> tip;
};

void make_cut_positions(CutPositions& c, int teeth) {
    if (c.teeth == teeth && !c.at.empty()) return;
    c.teeth = teeth;
    c.turn = std::numeric_limits<double>::quiet_NaN();
    c.turned_rows = 0;
    const double pitch = 2 * pi / teeth;
    const std::size_t n = static_cast<std::size_t>(cut_samples + 1) * cut_row;
    c.at.resize(n);
    CutPosition* at = c.at.data();
    for (int i = 0; i <= cut_samples; ++i) {
        double g_angle = -0.5 * pitch + pitch * i / cut_samples;
        for (int k = -cut_neighbours; k <= cut_neighbours; ++k, ++at) {
            const double a = g_angle + k * pitch;
            // sincos gives the bits of cos and sin, in one argument reduction.
            double sin_a = 0, cos_a = 0;
            ::sincos(a, &sin_a, &cos_a);
            *at = CutPosition{a, cos_a, sin_a, 0, 0};
        }
    }
}

// The positions are to be turned for a mate that turns `turn` times as far as its centre.
void set_turn(CutPositions& c, double turn) {
    if (c.turn == turn) return;
    c.turn = turn;
    c.turned_rows = 0;
}

// The mate's turn at the positions of row `row`, made when the rows before it are.
void make_turned_row(CutPositions& c, int row) {
    if (row < c.turned_rows) return;
    CutPosition* at = c.at.data() + static_cast<std::size_t>(row) * cut_row;
    for (int k = 0; k < cut_row; ++k, ++at) {
        const double o = at->angle * c.turn;
        ::sincos(o, &at->sin_turned, &at->cos_turned);
    }
    c.turned_rows = row + 1;
}

std::optional<Xy> cached_tip_centre(CutPositions& c, double r2, double ra2, double rb2, int z2,
                                    double rf) {
    const double key[4] = {r2, ra2, rb2, rf};
    if (!(c.has_tip && c.tip_teeth == z2 && std::memcmp(key, c.tip_key, sizeof key) == 0)) {
        c.tip = mate_tip_centre(r2, ra2, rb2, z2, rf);
        c.has_tip = true;
        c.tip_teeth = z2;
        std::copy(key, key + 4, c.tip_key);
    }
    return c.tip;
}

// The positions the warning's searches share: the two searches of one gear ask for the same
// positions and the same rack, and so do the gears of one tooth count after them.
CutPositions& shared_positions() {
    static thread_local CutPositions positions;
    return positions;
}

// The cut; or, once it is known to lie above `known_above`, some value above that bound which
// is no more than the cut.
double mate_tip_cut(const FootGeometry& g, double mate_teeth, CutPositions& positions,
                    double known_above) {
    const int z1 = g.teeth;
    const double z2 = mate_teeth;
    const double r1 = g.pitch_radius, rb1 = g.base_radius, rf = g.fillet_radius;
    // The standard mate's addendum is this gear's before its shift and tip shortening.
    const double addendum = g.outside_radius - g.pitch_radius - g.shift + g.tip_shortening;
    const double r2 = r1 * z2 / z1, ra2 = r2 + addendum, rb2 = rb1 * z2 / z1;
    const double rr1 = rb1 - g.base_clearance, bf = g.base_fillet_radius;
    // The foot runs from the base fillet's tangent point up to the base circle.
    const double foot_low = std::sqrt((rr1 + bf) * (rr1 + bf) - bf * bf);
    if (!(foot_low < rb1) || z1 < 1 || !(z2 >= 1)) return 0;
    std::optional<Xy> tip =
        cached_tip_centre(positions, r2, ra2, rb2, static_cast<int>(std::lround(z2)), rf);
    if (!tip) return 0;

    // In the mate's own frame the tooth below its centre on the line of centres, centred at
    // polar angle pi + pi / z2; its tip centre on the flank facing this gear's lower flank.
    const double tip_radius = std::hypot(tip->x, tip->y);
    const double from_centre_line = std::atan2(-tip->x, tip->y);
    const double at = pi + pi / z2 - from_centre_line;
    const Xy f2{tip_radius * std::cos(at), tip_radius * std::sin(at)};
    const double d = g.shift == 0 ? r1 + r2 : shifted_centre_distance(g, r1 + r2);
    // This tooth's lower flank leaves the base circle at polar angle -half_base; a shift widens
    // the tooth by shift tan(alpha) over the pitch radius on each side.
    const double half_base =
        involute_of(rb1, r1) + (2 * pi / z1) * 0.25 + shift_widening(rb1, r1, g.shift);
    const Xy u{std::cos(half_base), -std::sin(half_base)};
    const double sin_half_base = std::sin(half_base);

    // The cut of the lower flank with the mate's centre turned to polar angle g about this
    // gear's centre (this gear held still): the mate turns by g (1 + z1 / z2) as it rolls.
    make_cut_positions(positions, z1);
    set_turn(positions, 1 + z1 / z2);
    auto cut_at = [&](const CutPosition& c) {
        const double cos_o = c.cos_turned, sin_o = c.sin_turned;
        double px = d * c.cos + cos_o * f2.x - sin_o * f2.y;
        double py = d * c.sin + sin_o * f2.x + cos_o * f2.y;
        double along = px * u.x + py * u.y;
        if (along < foot_low || along > rb1) return 0.0;
        // Positive towards the tooth's centre line, where its material is. A circle beyond the
        // centre line is a mate tooth far from the mesh, where another of its teeth is the one
        // that meets this flank.
        double inside = u.x * py - u.y * px + rf;
        if (inside - rf > along * sin_half_base) return 0.0;
        return std::max(0.0, inside * r1 / along);
    };
    // One pitch sampled finely, each position taking the worst of the neighbouring teeth, then
    // the two flanks together: the upper flank's cut at g is the lower flank's at -g. No sum of
    // the two is below either, so one flank past the bound is enough to know the cut is.
    double one_flank[cut_samples + 1];
    const CutPosition* position = positions.at.data();
    for (int i = 0; i <= cut_samples; ++i) {
        make_turned_row(positions, i);
        double worst = 0;
        for (int k = 0; k < cut_row; ++k, ++position) worst = std::max(worst, cut_at(*position));
        one_flank[i] = worst;
        if (worst > known_above) return worst;
    }
    double most = 0;
    for (int i = 0; i <= cut_samples; ++i)
        most = std::max(most, one_flank[i] + one_flank[cut_samples - i]);
    return most;
}

// Whether the mate of `mate_teeth` cuts deeper than `allowed`.
bool mate_cuts(const FootGeometry& g, double mate_teeth, CutPositions& positions, double allowed) {
    return mate_tip_cut(g, mate_teeth, positions, allowed) > allowed;
}

}  // namespace

double mate_tip_cut(const FootGeometry& g, double mate_teeth) {
    CutPositions positions;
    return mate_tip_cut(g, mate_teeth, positions, INFINITY);
}

std::optional<FootCutLimit> foot_cut_limit(const FootGeometry& g, double backlash) {
    // The gear's backlash thins each of its teeth by half of it on the pitch circle: that half is
    // the play it gives a pair with a standard mate, which has none.
    const double allowed = 0.5 * std::max(0.0, backlash) + foot_cut_tolerance(g);
    // A rack: a mate of so many teeth that its pitch circle is straight to far below the
    // tolerance.
    constexpr int rack = 1000000;
    CutPositions& positions = shared_positions();
    double rack_cut = mate_tip_cut(g, rack, positions, INFINITY);
    if (!(rack_cut > allowed)) return std::nullopt;
    // The cut grows with the mate's teeth: the least mate that cuts, by bisection.
    int clear = 1, cuts = rack;
    if (mate_cuts(g, clear, positions, allowed)) return FootCutLimit{0, rack_cut};
    while (cuts - clear > 1) {
        int mid = clear + (cuts - clear) / 2;
        (mate_cuts(g, mid, positions, allowed) ? cuts : clear) = mid;
    }
    return FootCutLimit{clear, rack_cut};
}

std::optional<double> least_clearing_shift(const FootGeometry& g, double backlash) {
    const double allowed = 0.5 * std::max(0.0, backlash) + foot_cut_tolerance(g);
    constexpr int rack = 1000000;
    // The gear with the shift moved on by `more`: root and outside circles out by as much.
    auto moved = [&](double more) {
        FootGeometry m = g;
        m.shift += more;
        m.outside_radius += more;
        m.base_clearance -= more;
        return m;
    };
    CutPositions& positions = shared_positions();
    auto clears = [&](double more) { return !mate_cuts(moved(more), rack, positions, allowed); };
    if (clears(0)) return g.shift;
    // With the root circle on the base circle there is no radial foot left to cut.
    const double top = g.base_clearance;
    if (!(top > 0) || !clears(top)) return std::nullopt;
    double cuts = 0, clear = top;
    for (int i = 0; i < 60 && clear - cuts > 1e-9 * g.pitch_radius; ++i) {
        const double mid = 0.5 * (cuts + clear);
        (clears(mid) ? clear : cuts) = mid;
    }
    return g.shift + clear;
}

namespace {

// The least shift to name, in modules: the one at which the generating rack's tip line no
// longer reaches below the point where the line of action touches the base circle, (addendum -
// r sin^2 alpha) / module (1 - N sin^2(alpha) / 2 for an addendum of one module), which is what
// designers know and lies a little above what the cut rule needs (the rule lets a mate's tip
// fillet and a millionth of the pitch radius pass); at least what the rule needs, so that the
// value told, rounded to three decimals as it can be entered, always clears. Empty when it lies
// beyond the largest shift the gear's inputs take.
// Whether the gear's teeth, shifted by `shift` (a length, in place of its own), come to a point
// below their outside circle: a remedy that the tooth's checks would refuse is no remedy.
bool comes_to_a_point(const FootGeometry& g, double shift) {
    const double r = g.pitch_radius, rb = g.base_radius;
    const double outside = g.outside_radius + (shift - g.shift);
    const double half_tip = involute_of(rb, r) + (2 * pi / g.teeth) * 0.25 +
                            shift_widening(rb, r, shift) - involute_of(rb, outside);
    return !(half_tip > 0);
}

std::optional<std::string> least_shift_remedy(const FootGeometry& g, double backlash,
                                              double module) {
    const std::optional<double> least = least_clearing_shift(g, backlash);
    if (!least) return std::nullopt;
    const double needed = *least / module;
    const double addendum = g.outside_radius - g.pitch_radius - g.shift + g.tip_shortening;
    const double cos_alpha = g.base_radius / g.pitch_radius;
    const double undercut = (addendum - g.pitch_radius * (1 - cos_alpha * cos_alpha)) / module;
    double x = std::round(std::max(needed, undercut) * 1000.0) / 1000.0;
    if (x < needed) x = std::ceil(needed * 1000.0 - 1e-9) / 1000.0;
    if (!(x <= gear_input("profile_shift").maximum) || comes_to_a_point(g, x * module))
        return std::nullopt;
    return base::significant(x == 0 ? 0.0 : x, 6);
}

}  // namespace

void warn_of_radial_foot_cut() {
    // A generated gear has no radial foot: it meshes with every gear its rack cuts, and the rack.
    // What the cutter did to its flanks is told instead.
    if (generated_root_requested()) {
        const double base = base_angle, tip = tip_angle;
        compute_tooth_angles();
        note_generated_undercut();
        base_angle = base;
        tip_angle = tip;
        return;
    }
    const ToothProportionRecord& p = ToothProportions;
    FootGeometry g;
    g.teeth = p.tooth_count;
    g.pitch_radius = p.pitch_radius;
    g.outside_radius = p.outside_radius;
    g.base_radius = p.base_radius;
    g.base_clearance = p.base_clearance;
    g.fillet_radius = GearParameters.fillet_radius;
    g.base_fillet_radius = GearParameters.base_fillet_radius;
    const ProfileShiftLengths shift = run_profile_shift();
    g.shift = shift.shift;
    g.tip_shortening = shift.tip_shortening;
    std::optional<FootCutLimit> limit = foot_cut_limit(g, GearParameters.backlash);
    if (!limit) return;
    const std::string teeth = std::to_string(g.teeth);
    const int clear = limit->largest_clear_mate;
    const std::string mates = clear < 1 ? "standard mates of any number of teeth"
                                        : "standard mates of more than " + std::to_string(clear) +
                                              (clear == 1 ? " tooth" : " teeth");
    const std::string shifted =
        AddedInputs.profile_shift == 0.0
            ? std::string()
            : " with a profile shift of " + base::significant(AddedInputs.profile_shift, 6);
    const std::optional<std::string> least =
        least_shift_remedy(g, GearParameters.backlash, 1.0 / GearParameters.diametral_pitch);
    const std::string by_shift =
        least ? "a profile shift of at least " + *least + " (the least that clears a rack), "
              : std::string();
    const std::string text =
        "A " + teeth + "-tooth gear at " + base::significant(GearParameters.pressure_angle, 6) +
        " degrees" + shifted + " is cut into by the tips of " + mates +
        " (a rack included): below its base circle (radius " + base::significant(g.base_radius, 5) +
        ") its teeth have a straight radial foot, and such a mate's tips reach into it, so the "
        "pair binds. The gear is written as asked. To mesh with such a mate, give this gear " +
        by_shift + "more teeth or a larger pressure angle, or give the pair a play of at least " +
        rounded_up(limit->rack_backlash) +
        " (what a rack needs; smaller mates need less): a backlash of that much on each gear, or "
        "of " +
        rounded_up(2 * limit->rack_backlash) + " on this one alone.";
    host::show_info_box(text.c_str());
}

}  // namespace gear
