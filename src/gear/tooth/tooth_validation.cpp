// The check that the run's parameters and proportions can make a tooth at all. The geometry
// itself tests nothing: given circles out of order, a fillet that does not fit or a tooth that
// comes to a point, it would run on into undefined values. Each refusal names what is wrong.
#include "gear/tooth/tooth_validation.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "gear/records.hpp"
#include "gear/tooth/base_fillet.hpp"
#include "gear/tooth/flank.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "host/host.hpp"
#include "host/vector_functions.hpp"

namespace gear {

namespace {

// Numbers in messages are printed the same whatever the process locale.
std::string number(double v) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

int refuse(const std::string& text) {
    host::show_error_box(text.c_str(), "Error");
    return -1;
}

// The largest tooth count that the dialog accepts and a spline's node count can describe.
constexpr int max_tooth_count = 65535;

}  // namespace

int validate_tooth_geometry() {
    const ToothProportionRecord& p = ToothProportions;
    const double rb = p.base_radius;
    const double rf = GearParameters.fillet_radius;
    const double bf = GearParameters.base_fillet_radius;
    const double backlash = GearParameters.backlash;

    if (p.tooth_count < 1 || p.tooth_count > max_tooth_count)
        return refuse("The number of teeth is " + std::to_string(p.tooth_count) +
                      ": a gear needs 1 to 65535 teeth.");
    if (!std::isfinite(p.pitch_radius) || !std::isfinite(p.outside_radius) || !std::isfinite(rb) ||
        !std::isfinite(p.base_clearance))
        return refuse("The tooth proportions from gear.cfg are not all numbers (pitch radius " +
                      number(p.pitch_radius) + ", outside radius " + number(p.outside_radius) +
                      ", base radius " + number(rb) + ", clearance " + number(p.base_clearance) +
                      ").");
    if (!std::isfinite(rf) || !std::isfinite(bf) || !std::isfinite(backlash) ||
        !std::isfinite(p.tip_fillet_radius))
        return refuse("The fillet radius, base fillet radius and backlash must be numbers.");
    if (!(rb > 0.0))
        return refuse("The base circle radius " + number(rb) +
                      " from gear.cfg must be greater than 0.");
    if (!(rb < p.pitch_radius) || !(rb < p.outside_radius))
        return refuse("The base circle radius " + number(rb) + " must be below the pitch radius " +
                      number(p.pitch_radius) + " and the outside radius " +
                      number(p.outside_radius) + ": the involute flank starts on the base circle.");
    if (p.base_clearance < 0.0)
        return refuse("The clearance " + number(p.base_clearance) +
                      " at the base of the tooth from gear.cfg must not be negative.");
    const double rr = root_radius(p);
    if (!(rr > 0.0))
        return refuse("The root circle radius " + number(rr) +
                      " (base radius less the clearance) must be greater than 0.");
    if (rf < 0.0) return refuse("The fillet radius " + number(rf) + " must not be negative.");
    if (bf < 0.0) return refuse("The base fillet radius " + number(bf) + " must not be negative.");
    if (bf > p.base_clearance)
        return refuse("The base fillet radius " + number(bf) + " exceeds the clearance " +
                      number(p.base_clearance) + " at the base of the tooth.");

    // The tooth's angular thickness at the pitch circle, less the backlash.
    const double pitch_angle = math.two_pi / p.tooth_count;
    if (!(pitch_angle - backlash / p.pitch_radius > 0.0))
        return refuse("The backlash " + number(backlash) +
                      " leaves no tooth at the pitch circle: it must be below " +
                      number(pitch_angle * p.pitch_radius) + ".");
    compute_tooth_angles();
    if (!(tip_angle > math.half_pi))
        return refuse(
            "The teeth come to a point below the outside circle: the flanks of a "
            "tooth meet before they reach the outside radius " +
            number(p.outside_radius) + ".");

    // The top land is a straight line across the tooth at the height of the flank's tip: on a
    // tooth so wide that this line reaches into the root circle there is no tooth shape left.
    if (!(std::sin(tip_angle) * p.outside_radius > rr))
        return refuse("With " + std::to_string(p.tooth_count) +
                      " teeth a tooth is too wide for its flat top land, which would cut into the "
                      "root circle: the gear needs more teeth.");

    // The flanks of neighbouring teeth must not cross above the root circle: the tooth at the
    // base circle, where the flanks start, must be narrower than one pitch.
    if (pitch_angle - (base_angle - math.half_pi) * 2.0 < 0.0)
        return refuse("With " + std::to_string(p.tooth_count) +
                      " teeth the teeth overlap at the base circle " + number(rb) +
                      ", where their flanks start: the base circle lies too far below the "
                      "pitch circle " +
                      number(p.pitch_radius) + " for this number of teeth.");
    // The two base fillets of a tooth space must fit in it: the root arc between them may not
    // get a negative sweep.
    const double beta = base_fillet_root_angle(base_angle, bf, rr);
    if (pitch_angle - (beta - math.half_pi) * 2.0 < 0.0)
        return refuse("The base fillet radius " + number(bf) +
                      " is too large: the base fillets of one tooth space overlap.");

    involute_origin = base_angle;
    double r_end = p.outside_radius;
    if (math.tolerance < rf) {
        const double y_tip = std::sin(tip_angle) * p.outside_radius;
        if (!(y_tip - rf > rb))
            return refuse("The fillet radius " + number(rf) +
                          " is too large: the tip fillet would reach below the base circle.");
        const double gap_top = tip_contact_gap(p.outside_radius);
        // The search needs a clear sign at the outside circle; products of values below
        // 1e-8 count as zero there.
        if (!(gap_top * gap_top > math.fine_tolerance))
            return refuse("The fillet radius " + number(rf) +
                          " is too small to be drawn: enter 0 for no tip fillet.");
        if (!(tip_contact_gap(y_tip - rf) < 0.0))
            return refuse("The fillet radius " + number(rf) +
                          " does not fit between the flank and the top of the tooth.");
        r_end = find_tip_contact_radius();
        // Where the fillet's centre lies: it must stay on the flank's side of the centre line,
        // or the fillets of the two corners overlap and the top land runs backwards.
        const double t = std::sqrt(r_end * r_end / (rb * rb) - 1.0);
        geometry::db_point point, tangent, normal;
        involute_point(point, involute_origin - t, -1);
        involute_tangent(tangent, involute_origin - t, -1);
        const double z_axis[3] = {0.0, 0.0, 1.0};
        host::vec_cross(normal.data(), tangent.data(), z_axis);
        host::vec_normalize(normal.data());
        if (!(point.x + rf * normal.x < 0.0))
            return refuse("The fillet radius " + number(rf) +
                          " is too large for the tooth: the tip fillets of its two corners "
                          "would overlap.");
    }
    // The first involute node sits at a roll angle of 1e-6 and the next one a step further:
    // a flank shorter than a few of those has no involute to draw.
    const double roll = std::sqrt(r_end * r_end / (rb * rb) - 1.0);
    if (!(roll > 1.0e-5))
        return refuse("The outside radius " + number(p.outside_radius) +
                      " lies too close to the base circle " + number(rb) +
                      ": the flank would have no height.");
    // One spline carries the flank: at most 65535 nodes, the involute steps and two more. (The
    // checks above already keep the roll angle below a few radians; this guards the count.)
    if (!(roll * math.deg_per_rad * (1.0 / 9.0) <= 65533.0))
        return refuse("The flank from the base radius " + number(rb) + " to the radius " +
                      number(r_end) + " is too long to be drawn as one spline.");
    return 0;
}

}  // namespace gear
