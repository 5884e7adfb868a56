// The checks that the run's parameters and proportions can make a tooth at all, and the largest
// base fillet that fits a tooth space. The geometry itself tests nothing: given circles out of
// order, a fillet that does not fit or a tooth that comes to a point, it would run on into
// undefined values. Each check looks at one kind of problem, and each refusal names the value
// that is wrong and, where there is one, its limit.
//
// The checks evaluate the tooth angles and the involute, which live in module-wide state; a
// snapshot of the module state puts it back as they found it, so checking a gear changes nothing
// that the gear's generation reads.
#include "gear/tooth/tooth_validation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/c_locale.hpp"
#include "gear/gear_inputs.hpp"
#include "gear/module_state.hpp"
#include "gear/part_kind.hpp"
#include "gear/profile_shift.hpp"
#include "gear/records.hpp"
#include "gear/tooth/bracket_search.hpp"
#include "gear/tooth/flank.hpp"
#include "gear/tooth/generated_root.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/rack.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "gear/tooth/ring.hpp"
#include "gear/tooth/root_geometry.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "host/host.hpp"
#include "host/vector_functions.hpp"

namespace gear {

namespace {

// Two radii that a message compares, with as many digits as it takes to tell them apart (six at
// least): where the flanks of a fine-pitch tooth space meet only a hair above its root circle,
// six digits print both the same.
std::pair<std::string, std::string> distinct_numbers(double a, double b) {
    for (int digits = 6; digits < 17; ++digits) {
        std::string first = base::significant(a, digits), second = base::significant(b, digits);
        if (first != second) return {first, second};
    }
    return {base::significant(a, 17), base::significant(b, 17)};
}

std::string teeth(int count) { return std::to_string(count); }

// The largest tooth count that the dialog accepts and a spline's node count can describe.
constexpr int max_tooth_count = 65535;

// The first involute node sits at a roll angle of 1e-6 and the next one a step further: a flank
// shorter than a few of those has no involute to draw.
constexpr double min_flank_roll = 1.0e-5;

// What the checks look at: the proportions and the user values that shape the tooth.
struct ToothInputs {
    const ToothProportionRecord& p;
    double rf;  // tip fillet radius
    double bf;  // base fillet radius
    double backlash;
    double shift;   // the profile shift in modules, as the user gave it
    double module;  // 1 / DP: the length of a module
    double growth;  // how much thicker the shift makes the tooth on the pitch circle
};

ToothInputs run_inputs() {
    const double shift = AddedInputs.profile_shift;
    const double module = 1.0 / GearParameters.diametral_pitch;
    const double growth = pitch_thickness_growth(ToothProportions, run_profile_shift().shift);
    return {ToothProportions,
            GearParameters.fillet_radius,
            GearParameters.base_fillet_radius,
            GearParameters.backlash,
            shift,
            module,
            growth};
}

// A shift in modules as the messages give it: three decimals, rounded towards the side that
// fits (`up` for a least shift, else down), so that the value told can be entered as it reads.
std::string shift_text(double shift, bool up) {
    const double scaled = shift * 1000.0;
    const double rounded = (up ? std::ceil(scaled - 1e-9) : std::floor(scaled + 1e-9)) / 1000.0;
    return base::significant(rounded == 0.0 ? 0.0 : rounded, 6);
}

// Each check returns the refusal's text, or nothing when the tooth passes it.

std::string check_tooth_count(const ToothInputs& in) {
    if (in.p.tooth_count < 1 || in.p.tooth_count > max_tooth_count)
        return "The number of teeth is " + teeth(in.p.tooth_count) +
               ": a gear needs 1 to 65535 teeth.";
    return {};
}

std::string check_numbers(const ToothInputs& in) {
    const ToothProportionRecord& p = in.p;
    if (!std::isfinite(p.pitch_radius) || !std::isfinite(p.outside_radius) ||
        !std::isfinite(p.base_radius) || !std::isfinite(p.base_clearance))
        return "The tooth proportions from gear.cfg are not all numbers (pitch radius " +
               base::significant(p.pitch_radius) + ", outside radius " +
               base::significant(p.outside_radius) + ", base radius " +
               base::significant(p.base_radius) + ", clearance " +
               base::significant(p.base_clearance) + ").";
    if (!std::isfinite(in.rf) || !std::isfinite(in.bf) || !std::isfinite(in.backlash) ||
        !std::isfinite(p.tip_fillet_radius))
        return "The fillet radius, base fillet radius and backlash must be numbers.";
    return {};
}

// The four circles in their order: the base circle above the centre and below the pitch and
// outside circles, the root circle above the centre and below the outside circle.
std::string check_circles(const ToothInputs& in) {
    const ToothProportionRecord& p = in.p;
    const double rb = p.base_radius;
    if (!(rb > 0.0))
        return "The base circle radius " + base::significant(rb) +
               " from gear.cfg must be greater than 0.";
    if (!(rb < p.pitch_radius) || !(rb < p.outside_radius))
        return "The base circle radius " + base::significant(rb) +
               " must be below the pitch radius " + base::significant(p.pitch_radius) +
               " and the outside radius " + base::significant(p.outside_radius) +
               ": the involute flank starts on the base circle.";
    const double rr = root_radius(p);
    // A negative shift lowers the root circle with the cutter: the least shift that keeps it
    // above the centre is the one that lifts it by the root radius it lacks (told when the
    // shift's input can take it).
    const double least_shift = in.shift - rr / in.module;
    if (!(rr > 0.0) && in.shift != 0.0 && least_shift < gear_input("profile_shift").maximum)
        return "The profile shift " + base::significant(in.shift) +
               " puts the root circle at or below the centre of the gear (radius " +
               base::significant(rr) + "): the shift must be above " +
               shift_text(least_shift, true) + ".";
    if (!(rr > 0.0))
        return "The root circle radius " + base::significant(rr) +
               " (base radius less the clearance) must be greater than 0.";
    if (!(rr < p.outside_radius))
        return "The root circle radius " + base::significant(rr) +
               " lies at or above the outside radius " + base::significant(p.outside_radius) +
               ": the teeth would have no flank.";
    return {};
}

std::string check_fillet_radii(const ToothInputs& in) {
    if (in.rf < 0.0)
        return "The fillet radius " + base::significant(in.rf) + " must not be negative.";
    if (in.bf < 0.0)
        return "The base fillet radius " + base::significant(in.bf) + " must not be negative.";
    // A root circle at or below the base circle leaves the base fillet the clearance between
    // them; above the base circle the fillet's room is that of the tooth space (checked below).
    // A generated root's base fillet is the cutter's tip radius, with limits of its own.
    if (!generated_root_requested() && in.p.base_clearance >= 0.0 && in.bf > in.p.base_clearance)
        return "The base fillet radius " + base::significant(in.bf) + " exceeds the clearance " +
               base::significant(in.p.base_clearance) + " at the base of the tooth.";
    return {};
}

std::string check_backlash(const ToothInputs& in) {
    // The tooth's angular thickness at the pitch circle, less the backlash; a profile shift
    // makes it thicker (or thinner) by its growth, which the backlash halves as it does the rest.
    const double pitch_angle = math.two_pi / in.p.tooth_count + 2.0 * in.growth / in.p.pitch_radius;
    if (!(pitch_angle - in.backlash / in.p.pitch_radius > 0.0))
        return "The backlash " + base::significant(in.backlash) +
               " leaves no tooth at the pitch circle: it must be below " +
               base::significant(pitch_angle * in.p.pitch_radius) + ".";
    return {};
}

// Needs the tooth angles.
std::string check_tooth_shape(const ToothInputs& in) {
    const ToothProportionRecord& p = in.p;
    if (!(tip_angle > math.half_pi))
        return "The teeth come to a point below the outside circle: the flanks of a tooth meet "
               "before they reach the outside radius " +
               base::significant(p.outside_radius) + ".";
    // The top land is a straight line across the tooth at the height of the flank's tip: on a
    // tooth so wide that this line reaches into the root circle there is no tooth shape left.
    // A root circle above the base circle that high up is a root circle too high for any flank.
    const double top_land = std::sin(tip_angle) * p.outside_radius;
    if (!(top_land > root_radius(p)) && root_above_base(p))
        return "The root circle radius " + base::significant(root_radius(p)) +
               " lies at or above the top land at the height " + base::significant(top_land) +
               ": the teeth would have no flank.";
    if (!(top_land > root_radius(p)))
        return "With " + teeth(p.tooth_count) +
               " teeth a tooth is too wide for its flat top land, which would cut into the root "
               "circle: the gear needs more teeth.";
    return {};
}

// Needs the tooth angles and involute_origin. Sets r_end, the radius at which the flank ends.
std::string check_tip_fillet(const ToothInputs& in, double& r_end) {
    const ToothProportionRecord& p = in.p;
    const double rb = p.base_radius;
    const double rf = in.rf;
    r_end = p.outside_radius;
    if (!(math.tolerance < rf)) return {};
    const double y_tip = std::sin(tip_angle) * p.outside_radius;
    if (!(y_tip - rf > rb))
        return "The fillet radius " + base::significant(rf) +
               " is too large: the tip fillet would reach below the base circle.";
    const double gap_top = tip_contact_gap(p.outside_radius);
    // The search needs a clear sign at the outside circle; products of values below 1e-8 count
    // as zero there.
    if (!(gap_top * gap_top > math.fine_tolerance))
        return "The fillet radius " + base::significant(rf) +
               " is too small to be drawn: enter 0 for no tip fillet.";
    if (!(tip_contact_gap(y_tip - rf) < 0.0))
        return "The fillet radius " + base::significant(rf) +
               " does not fit between the flank and the top of the tooth.";
    r_end = find_tip_contact_radius();
    // Where the fillet's centre lies: it must stay on the flank's side of the centre line, or
    // the fillets of the two corners overlap and the top land runs backwards.
    const double t = roll_at_radius(r_end, p);
    geometry::db_point point, tangent, normal;
    involute_point(point, involute_origin - t, -1);
    involute_tangent(tangent, involute_origin - t, -1);
    const double z_axis[3] = {0.0, 0.0, 1.0};
    host::vec_cross(normal.data(), tangent.data(), z_axis);
    host::vec_normalize(normal.data());
    if (!(point.x + rf * normal.x < 0.0))
        return "The fillet radius " + base::significant(rf) +
               " is too large for the tooth: the tip fillets of its two corners would overlap.";
    // The fillet runs counter-clockwise from straight above its centre down to the flank, so the
    // flank must end on the far side of the centre from the tooth's centre line. Where it ends
    // on the near side, as on a tooth so wide that its flanks face down, the arc would have to
    // turn more than half a turn and would end away from the flank.
    if (!(normal.x >= 0.0))
        return "The fillet radius " + base::significant(rf) +
               " is too large for the tooth: the tip fillet would turn more than half a turn "
               "between the top land and the flank.";
    return {};
}

// With the root circle above the base circle the flank starts no lower than the root circle, so
// the root circle must lie below the flank's end.
std::string check_root_below_flank_end(const ToothInputs& in, double r_end) {
    const ToothProportionRecord& p = in.p;
    // A generated flank starts where the cutter's fillet meets it (check_cutter_fits).
    if (!root_above_base(p) || generated_root_requested()) return {};
    const double rr = root_radius(p);
    if (roll_at_radius(r_end, p) - roll_at_radius(rr, p) > min_flank_roll) return {};
    const bool tip = math.tolerance < in.rf;
    if (rr >= r_end)
        return "The root circle radius " + base::significant(rr) + " lies at or above " +
               (tip ? "the tip fillet's contact with the flank at radius "
                    : "the outside radius ") +
               base::significant(r_end) + ": the teeth would have no flank.";
    return "The root circle radius " + base::significant(rr) + " lies too close to the radius " +
           base::significant(r_end) + " at which the flank ends: the flank would have no height.";
}

// The radius at which the flanks of neighbouring teeth meet, where the tooth's half thickness
// (base_angle - pi/2 - inv(r)) reaches half a pitch; the outside radius when they meet all the
// way up. Needs the tooth angles.
double tooth_space_closing_radius(const ToothProportionRecord& p) {
    const double half_pitch = math.pi / p.tooth_count;
    auto closed = [&](double r) {
        return base_angle - math.half_pi - involute_function(r) >= half_pitch;
    };
    if (closed(p.outside_radius)) return p.outside_radius;
    // A billionth of the outside radius is finer than the message prints.
    return last_point_holding(closed, p.base_radius, p.outside_radius, 1.0e-9 * p.outside_radius,
                              200);
}

// The tooth space must be open where the flank starts: the root arc between the two flanks of a
// space, with no base fillets, may not get a negative sweep. Needs the tooth angles and
// involute_origin.
std::string check_tooth_space(const ToothInputs& in) {
    const ToothProportionRecord& p = in.p;
    // The cutter of a generated root shapes the tooth space itself (check_cutter_fits).
    if (generated_root_requested()) return {};
    // The fillet's centre angle is a polar angle, which wraps past pi: a tooth whose half angle
    // where its flank starts is more than half a pitch (a very large pressure angle, a large
    // shift) has no tooth space there, whatever the wrapped sweep says.
    const double start = std::max(root_radius(p), p.base_radius);
    const bool open_at_start =
        !(base_angle - math.half_pi - involute_function(start) > math.pi / p.tooth_count);
    if (open_at_start && root_arc_sweep(base_fillet_centre_angle(base_angle, 0.0, p), p) >= 0.0)
        return {};
    const double meet = tooth_space_closing_radius(p);
    if (root_above_base(p)) {
        const auto [at, root] = distinct_numbers(meet, root_radius(p));
        return "With " + teeth(p.tooth_count) +
               " teeth the flanks of neighbouring teeth meet at radius " + at +
               ", above the root circle " + root +
               ": the root circle must lie above that radius. A shallower root in gear.cfg "
               "would make the gear.";
    }
    const auto [at, base] = distinct_numbers(meet, p.base_radius);
    return "With " + teeth(p.tooth_count) +
           " teeth the flanks of neighbouring teeth meet at radius " + at +
           ", above the base circle " + base +
           " on which they start. A root circle above that radius would make the gear: a "
           "negative clearance C in gear.cfg, as the shipped gear.cfg gives gears of many teeth.";
}

// Whether a base fillet of radius bf fits the tooth: its two fillets of one tooth space meet at
// most in the middle of the space, and on a root circle above the base circle its contact with
// the flank stays below the flank's end; on a root at or below the base circle the flank's
// radial foot ends no higher than the base circle. Needs the tooth angles and involute_origin.
bool base_fillet_fits(const ToothProportionRecord& p, double bf, double r_end) {
    if (!(root_arc_sweep(base_fillet_centre_angle(base_angle, bf, p), p) >= 0.0)) return false;
    const double rr = root_radius(p);
    if (root_above_base(p))
        return roll_at_radius(r_end, p) - find_base_contact_roll(bf, p) > min_flank_roll;
    return std::sqrt((rr + bf) * (rr + bf) - bf * bf) <= p.base_radius;
}

// The largest base fillet up to bf that fits, bf itself when it fits; 0 fits (the tooth space
// check has passed). Bisection keeps the end that fits.
double largest_fitting(const ToothProportionRecord& p, double bf, double r_end) {
    if (base_fillet_fits(p, bf, r_end)) return bf;
    // 1e-15 of the radius: the fillet is known to the last few digits.
    return last_point_holding([&](double r) { return base_fillet_fits(p, r, r_end); }, 0.0, bf,
                              1.0e-15 * bf, 100);
}

std::string check_base_fillet(const ToothInputs& in, double r_end) {
    if (base_fillet_fits(in.p, in.bf, r_end)) return {};
    return "The base fillet radius " + base::significant(in.bf) +
           " is too large for the tooth space: at most " +
           base::significant(largest_fitting(in.p, in.bf, r_end)) + " fits.";
}

// The flank must have some height, and fit in one spline of at most 65535 nodes.
std::string check_flank_length(const ToothInputs& in, double r_end) {
    const ToothProportionRecord& p = in.p;
    const double start = generated_root_requested() ? generated_flank_start_roll()
                         : root_above_base(p)       ? find_base_contact_roll(in.bf, p)
                                                    : 0.0;
    const double roll = roll_at_radius(r_end, p) - start;
    if (!(roll > min_flank_roll))
        return "The outside radius " + base::significant(p.outside_radius) +
               " lies too close to the base circle " + base::significant(p.base_radius) +
               ": the flank would have no height.";
    // The involute steps and two more. (The checks above already keep the roll angle below a
    // few radians; this guards the count.)
    if (!(roll * math.deg_per_rad * (1.0 / 9.0) <= 65533.0))
        return "The flank from the base radius " + base::significant(p.base_radius) +
               " to the radius " + base::significant(r_end) +
               " is too long to be drawn as one spline.";
    return {};
}

// The run's gear with another profile shift (in modules) for as long as it lives: the
// proportions and the shift input are set as the configuration step would set them, and put
// back as they were.
class ShiftTrial {
  public:
    ShiftTrial(const ToothInputs& in, double shift) {
        const ProfileShiftLengths now = run_profile_shift();
        ToothProportionRecord& p = ToothProportions;
        p.outside_radius -= now.shift - now.tip_shortening;
        p.base_clearance += now.shift;
        AddedInputs.profile_shift = shift;
        apply_profile_shift(p, {shift * in.module, now.tip_shortening});
    }
    ~ShiftTrial() {
        ToothProportions = proportions_;
        AddedInputs = inputs_;
    }
    ShiftTrial(const ShiftTrial&) = delete;
    ShiftTrial& operator=(const ShiftTrial&) = delete;

  private:
    ToothProportionRecord proportions_ = ToothProportions;
    AddedInputRecord inputs_ = AddedInputs;
};

// Whether the tooth's top fits with the shift given: the flanks reach the outside circle before
// they meet, and the tip fillets have their room. Sets the tooth angles and involute_origin.
bool top_fits_with_shift(const ToothInputs& in, double shift) {
    const ShiftTrial trial(in, shift);
    if (!(root_radius(in.p) > 0.0) || !(in.p.base_radius < in.p.outside_radius)) return false;
    compute_tooth_angles();
    involute_origin = base_angle;
    double r_end = 0.0;
    return check_tooth_shape(in).empty() && check_tip_fillet(in, r_end).empty();
}

// The largest shift below the run's positive one with which the tooth's top fits, if one does
// down to the least shift the input takes; the shift is what makes the tooth pointed, so less of
// it can only help. Bisection keeps the end that fits, to a millionth of a module.
std::optional<double> largest_fitting_shift(const ToothInputs& in) {
    const double least = gear_input("profile_shift").minimum;
    double fits = in.shift, fails = in.shift;
    bool found = false;
    for (int k = 1; k <= 10 && !found && fits > least; ++k) {
        fits = std::max(least, in.shift - 0.25 * k);
        found = top_fits_with_shift(in, fits);
        if (!found) fails = fits;
    }
    if (!found) return std::nullopt;
    const double largest = last_point_holding([&](double x) { return top_fits_with_shift(in, x); },
                                              fits, fails, 1.0e-6, 100);
    return largest;
}

// A positive shift whose tooth comes to a point, or leaves the tip fillets no room, is refused
// with the largest shift that fits; `refusal` is the refusal of the unshifted wording, kept when
// no smaller shift helps. Leaves the tooth angles and involute_origin as the run's shift sets
// them.
std::string refuse_shift_at_top(const ToothInputs& in, std::string refusal, bool pointed) {
    if (!(in.shift > 0.0)) return refusal;
    const std::optional<double> largest = largest_fitting_shift(in);
    compute_tooth_angles();
    involute_origin = base_angle;
    if (!largest) return refusal;
    const std::string what =
        pointed ? "brings the teeth to a point below the outside circle (radius " +
                      base::significant(in.p.outside_radius) + ")"
                : "leaves no room for the tip fillets of radius " + base::significant(in.rf);
    return "The profile shift " + base::significant(in.shift) + " " + what +
           ": a shift of at most " + shift_text(*largest, false) + " fits.";
}

// The checks that come before the base fillet's own: all that the tooth needs apart from it.
// Sets the tooth angles, involute_origin and r_end as the later checks need them.
std::string check_all_but_base_fillet(const ToothInputs& in, double& r_end) {
    for (auto check :
         {check_tooth_count, check_numbers, check_circles, check_fillet_radii, check_backlash}) {
        std::string refusal = check(in);
        if (!refusal.empty()) return refusal;
    }
    compute_tooth_angles();
    involute_origin = base_angle;
    std::string refusal = check_tooth_shape(in);
    if (!refusal.empty()) return refuse_shift_at_top(in, refusal, true);
    refusal = check_tooth_space(in);
    if (!refusal.empty()) return refusal;
    refusal = check_tip_fillet(in, r_end);
    if (!refusal.empty()) return refuse_shift_at_top(in, refusal, false);
    return check_root_below_flank_end(in, r_end);
}

}  // namespace

namespace {

RackShape run_rack() {
    return rack_shape(ToothProportions, GearParameters.backlash, GearParameters.fillet_radius,
                      GearParameters.base_fillet_radius, GearParameters.diametral_pitch);
}

}  // namespace

int validate_tooth_geometry() {
    // The checks set the tooth angles and the involute's origin; the run's stages find them as
    // they were.
    const ModuleSnapshot keep;
    const ToothInputs in = run_inputs();
    double r_end = 0.0;
    std::string refusal;
    if (part_kind_of_run() == PartKind::rack) {
        refusal = check_numbers(in);
        if (refusal.empty()) refusal = rack_refusal(run_rack(), ToothProportions.tooth_count);
        if (refusal.empty()) return 0;
        host::show_error_box(refusal.c_str(), "Error");
        return -1;
    }
    if (part_kind_of_run() == PartKind::internal) refusal = ring_refusal();
    if (refusal.empty()) refusal = check_all_but_base_fillet(in, r_end);
    if (refusal.empty())
        refusal =
            generated_root_requested() ? check_cutter_fits(r_end) : check_base_fillet(in, r_end);
    if (refusal.empty()) refusal = check_flank_length(in, r_end);
    if (refusal.empty()) return 0;
    host::show_error_box(refusal.c_str(), "Error");
    return -1;
}

double fitting_base_fillet_radius(double radius) {
    const ModuleSnapshot keep;
    if (part_kind_of_run() == PartKind::rack) {
        if (!(radius > 0.0)) return radius;
        const double largest = largest_rack_root_fillet(run_rack(), radius);
        if (largest >= radius) return radius;
        const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(largest)));
        return largest > 0.0 ? std::floor(largest * scale) / scale : largest;
    }
    ToothInputs in = run_inputs();
    in.bf = 0.0;  // the other checks, with a fillet that cannot be in their way
    double r_end = 0.0;
    if (!(radius > 0.0) || !check_all_but_base_fillet(in, r_end).empty()) return radius;
    if (base_fillet_fits(in.p, radius, r_end)) return radius;
    const double largest = largest_fitting(in.p, radius, r_end);
    // The value the user is told, six digits rounded down, when it still fits.
    if (largest > 0.0) {
        const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(largest)));
        const double shown = std::floor(largest * scale) / scale;
        if (shown > 0.0 && shown <= largest && base_fillet_fits(in.p, shown, r_end)) return shown;
    }
    return largest;
}

}  // namespace gear
