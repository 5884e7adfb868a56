// The rack's outline: straight flanks at the pressure angle, rounded tips and roots, and for a
// whole rack its two ends and back edge.
#include "gear/tooth/rack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/c_locale.hpp"
#include "gear/part_kind.hpp"
#include "gear/profile_shift.hpp"
#include "gear/tooth/layer_record.hpp"
#include "geometry/entities.hpp"

namespace gear {

RackShape rack_shape(const ToothProportionRecord& p, double backlash, double tip_fillet,
                     double root_fillet, double diametral_pitch) {
    RackShape r;
    r.pitch = math.pi / diametral_pitch;
    r.addendum = p.outside_radius - p.pitch_radius;
    r.dedendum = p.pitch_radius - root_radius(p);
    r.angle = std::acos(std::clamp(p.base_radius / p.pitch_radius, -1.0, 1.0));
    // A profile shift moves the rack's teeth up by the shift (the proportions carry that) and so
    // widens them on the pitch line by 2 shift tan(angle).
    r.half_thickness = 0.25 * (r.pitch - backlash) + run_profile_shift().shift * std::tan(r.angle);
    r.tip_fillet = tip_fillet;
    r.root_fillet = root_fillet;
    r.back_depth = rack_back_depth(diametral_pitch);
    return r;
}

// The right flank of the tooth at x = 0 is the line x = h - y tan(angle); its normal into the
// tooth space is n = (cos, sin). A fillet inside the tooth sits rt in from the flank and below
// the tip line; one in the space sits rf out from the flank and above the root line.
double rack_tip_corner(const RackShape& r) {
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    const double rt = r.tip_fillet;
    return r.half_thickness - ((r.addendum - rt) * s + rt) / c;
}

double rack_root_corner(const RackShape& r) {
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    const double rf = r.root_fillet;
    return r.half_thickness + (rf * (1.0 - s) + r.dedendum * s) / c;
}

double largest_rack_root_fillet(const RackShape& r, double radius) {
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    // From rack_root_corner <= pitch / 2.
    const double largest = ((0.5 * r.pitch - r.half_thickness) * c - r.dedendum * s) / (1.0 - s);
    return std::min(radius, std::max(0.0, largest));
}

std::string rack_refusal(const RackShape& r, int teeth) {
    if (teeth < 1 || teeth > 65535)
        return "The number of teeth is " + std::to_string(teeth) +
               ": a rack needs 1 to 65535 teeth.";
    if (!(r.addendum > 0.0) || !(r.dedendum > -r.addendum) || !std::isfinite(r.angle) ||
        !(r.angle > 0.0) || !(r.angle < 0.5 * math.pi))
        return "The tooth proportions from gear.cfg make no rack tooth (addendum " +
               base::significant(r.addendum) + ", dedendum " + base::significant(r.dedendum) + ").";
    if (!(r.half_thickness > 0.0))
        return "The backlash leaves no tooth on the pitch line: it must be below " +
               base::significant(0.5 * r.pitch) + ".";
    if (r.tip_fillet < 0.0 || r.root_fillet < 0.0) return "The fillet radii must not be negative.";
    if (!(rack_tip_corner(r) >= 0.0))
        return r.tip_fillet > math.tolerance
                   ? "The fillet radius " + base::significant(r.tip_fillet) +
                         " is too large for the rack's tooth: the tip fillets of its two corners "
                         "would overlap."
                   : std::string("The rack's teeth come to a point below the tip line.");
    const double s = std::sin(r.angle);
    if (!(rack_root_corner(r) <= 0.5 * r.pitch + 1e-12 * r.pitch))
        return "The base fillet radius " + base::significant(r.root_fillet) +
               " is too large for the tooth space: at most " +
               base::significant(largest_rack_root_fillet(r, r.root_fillet)) + " fits.";
    // The flank between the two fillets keeps some length.
    if (!(-r.dedendum + r.root_fillet * (1.0 - s) < r.addendum - r.tip_fillet * (1.0 - s)))
        return "The fillet radii leave the rack's flanks no length.";
    return {};
}

namespace {

struct RackWriter {
    geometry::byte color, layer;
    bool failed = false;
    void line(double x0, double y0, double x1, double y1) {
        geometry::CLine l(color, layer);
        l.SetLine({x0, y0, 0.0}, {x1, y1, 0.0});
        l.WriteToFile(run_state.dsn_stream);
    }
    // Counter-clockwise from the direction `from` (radians) through `sweep`.
    void arc(double cx, double cy, double radius, double from, double sweep) {
        geometry::CArc a(color, layer);
        geometry::db_arc d;
        d.center = {cx, cy, 0.0};
        d.normal = {0.0, 0.0, 1.0};
        d.begin_vector = {std::cos(from), std::sin(from), 0.0};
        d.angle = sweep;
        d.radius = radius;
        a.SetArc(d);
        a.WriteToFile(run_state.dsn_stream);
    }
};

// One tooth centred on x = x0: flanks, root fillets, tip fillets, top land; the root line to the
// next tooth's root fillet when `root_to_next`.
void write_tooth(RackWriter& w, const RackShape& r, double x0, bool root_to_next) {
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    const double a = r.addendum, d = r.dedendum;
    const double rt = r.tip_fillet, rf = r.root_fillet;
    const double xt = rack_tip_corner(r), xr = rack_root_corner(r);
    // The flank's ends: where the root fillet and the tip fillet touch it (the corners
    // themselves when there is no fillet).
    const double y_low = -d + rf * (1.0 - s), y_high = a - rt * (1.0 - s);
    const double x_low = xr - rf * c, x_high = xt + rt * c;
    w.line(x0 + x_low, y_low, x0 + x_high, y_high);
    w.line(x0 - x_low, y_low, x0 - x_high, y_high);
    const double half_pi = 0.5 * math.pi;
    if (rf > math.tolerance) {
        w.arc(x0 + xr, -d + rf, rf, r.angle + math.pi, half_pi - r.angle);
        w.arc(x0 - xr, -d + rf, rf, -half_pi, half_pi - r.angle);
    }
    if (rt > math.tolerance) {
        w.arc(x0 + xt, a - rt, rt, r.angle, half_pi - r.angle);
        w.arc(x0 - xt, a - rt, rt, half_pi, half_pi - r.angle);
    }
    w.line(x0 + xt, a, x0 - xt, a);
    if (root_to_next) w.line(x0 + xr, -d, x0 + r.pitch - xr, -d);
}

}  // namespace

int generate_rack() {
    RackWriter w{static_cast<geometry::byte>(GearParameters.color & 0xFF),
                 static_cast<geometry::byte>(GearParameters.layer & 0xFF)};
    const RackShape r =
        rack_shape(ToothProportions, GearParameters.backlash, GearParameters.fillet_radius,
                   GearParameters.base_fillet_radius, GearParameters.diametral_pitch);
    const int n = GearParameters.whole_gear != 0 ? ToothProportions.tooth_count : 1;
    write_layer_name_record();
    for (int k = 0; k < n; ++k) write_tooth(w, r, k * r.pitch, n == 1 || k + 1 < n);
    if (n > 1) {
        // Half a tooth space beyond the first and the last tooth, then down to the back edge.
        const double xr = rack_root_corner(r);
        const double left = -0.5 * r.pitch, right = (n - 0.5) * r.pitch;
        const double root = -r.dedendum, back = root - r.back_depth;
        w.line(left, root, -xr, root);
        w.line((n - 1) * r.pitch + xr, root, right, root);
        w.line(left, back, left, root);
        w.line(right, back, left, back);
        w.line(right, root, right, back);
    }
    return std::ferror(run_state.dsn_stream) ? -1 : 0;
}

}  // namespace gear
