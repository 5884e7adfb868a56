// The ring's own parts beyond its tooth spaces: its rim, the check of its tooth count and the
// note on the pinions that fit it.
#include "gear/tooth/ring.hpp"

#include <algorithm>
#include <cmath>

#include "base/c_locale.hpp"
#include "gear/part_kind.hpp"
#include "gear/records.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/radial_foot.hpp"
#include "geometry/entities.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// The involute function tan(a) - a of a = acos(rb / r), for r at or above rb.
double inv_at(double rb, double r) {
    const double a = std::acos(std::clamp(rb / r, -1.0, 1.0));
    return std::tan(a) - a;
}

double wrap(double a) {
    a = std::fmod(a, 2.0 * math.pi);
    if (a > math.pi) a -= 2.0 * math.pi;
    if (a < -math.pi) a += 2.0 * math.pi;
    return a;
}

// Whether the tip corners of a standard pinion of z1 teeth strike the ring's teeth anywhere as
// the pair turns, the ring of `space` (its spaces' proportions) fixed. Frame: the ring's centre
// at the origin, the line of centres on +y at the start, a ring tooth space and a pinion tooth
// centred on it. The corners are taken sharp and the ring's tips unrounded, which errs on the
// side of a clash.
bool tips_strike(const ToothProportionRecord& space, int z1) {
    const int z2 = space.tooth_count;
    const double rp2 = space.pitch_radius, rb2 = space.base_radius;
    const double ra2 = root_radius(space);  // the ring's tip circle
    const double rp1 = rp2 * z1 / z2, rb1 = rb2 * z1 / z2;
    const double ra1 = rp1 + ring_pinion_addendum();
    const double a = rp2 - rp1;
    const double inv_p = inv_at(rb2, rp2);
    // The pinion tooth's half angle at its tip circle, and the ring tooth's at radius r (the
    // space's half angle taken from half a ring pitch).
    const double psi1 = math.pi / (2.0 * z1) + inv_p - inv_at(rb1, ra1);
    auto ring_half = [&](double r) {
        return math.pi / z2 - (math.pi / (2.0 * z2) + inv_p - inv_at(rb2, r));
    };
    // Tooth k of the pinion at carrier angle phi stands to the ring as tooth 0 does at
    // phi - 2 pi k / z2, so tooth 0 over one whole turn relative to the line of centres covers
    // them all.
    const double span = math.pi * z1 / z2;
    // The corner passes about z1 of the ring's teeth in that turn: some 64 steps a tooth.
    const int steps = std::min(1000000, 64 * z1 + 1024);
    // A part in ten million of the tip radius is the rounding of the corner's path, no clash.
    const double allowance = 1e-7;
    for (int i = 0; i <= steps; ++i) {
        const double phi = -span + 2.0 * span * i / steps;
        const double gamma = -phi * (z2 - z1) / static_cast<double>(z1);
        const double cx = -a * std::sin(phi), cy = a * std::cos(phi);
        for (double side : {-1.0, 1.0}) {
            const double theta = 0.5 * math.pi + side * psi1 + gamma;
            const double x = cx + ra1 * std::cos(theta), y = cy + ra1 * std::sin(theta);
            const double r = std::hypot(x, y);
            if (!(r > ra2 * (1.0 + allowance)) || r > space.outside_radius) continue;
            const double pitch = 2.0 * math.pi / z2;
            const double from_tooth = wrap(std::atan2(y, x) - (0.5 * math.pi + 0.5 * pitch));
            const double d = std::fabs(from_tooth - pitch * std::round(from_tooth / pitch));
            if (d < ring_half(r) - allowance) return true;
        }
    }
    return false;
}

}  // namespace

std::string ring_refusal() {
    const ToothProportionRecord& p = ToothProportions;
    const int smallest = smallest_ring_pinion(p.pitch_radius, p.base_radius);
    if (p.tooth_count <= smallest)
        return "An internal gear of " + std::to_string(p.tooth_count) +
               " teeth is smaller than its smallest pinion: an internal gear of this pressure "
               "angle needs more than " +
               std::to_string(smallest) + " teeth.";
    return {};
}

void write_ring_rim() {
    geometry::CArc rim(static_cast<geometry::byte>(GearParameters.color & 0xFF),
                       static_cast<geometry::byte>(GearParameters.layer & 0xFF));
    geometry::db_arc d;
    d.center = {0.0, 0.0, 0.0};
    d.normal = {0.0, 0.0, 1.0};
    d.begin_vector = {1.0, 0.0, 0.0};
    d.angle = math.two_pi;
    d.radius = ring_rim_radius(ToothProportions, GearParameters.diametral_pitch);
    rim.SetArc(d);
    rim.WriteToFile(run_state.dsn_stream);
}

int least_tooth_difference() {
    const ToothProportionRecord& p = ToothProportions;
    const int z2 = p.tooth_count;
    // Down to the smallest pinion the ring is drawn for; past it no pinion fits.
    const int most = z2 - smallest_ring_pinion(p.pitch_radius, p.base_radius);
    for (int d = 1; d <= most; ++d) {
        if (!tips_strike(p, z2 - d)) return d;
    }
    return std::max(1, most + 1);
}

void warn_of_part_limits() {
    switch (part_kind_of_run()) {
        case PartKind::external:
            warn_of_radial_foot_cut();
            break;
        case PartKind::internal:
            host::show_info_box(ring_note().c_str());
            break;
        case PartKind::rack:
            break;
    }
}

std::string ring_note() {
    const ToothProportionRecord& p = ToothProportions;
    const int smallest = smallest_ring_pinion(p.pitch_radius, p.base_radius);
    const int difference = least_tooth_difference();
    const int largest = p.tooth_count - difference;
    const std::string fits =
        largest >= smallest ? "pinions of " + std::to_string(smallest) + " to " +
                                  std::to_string(largest) + " teeth fit it"
                            : "no pinion of " + std::to_string(smallest) + " teeth or more fits it";
    return "Internal gear of " + std::to_string(p.tooth_count) + " teeth: " + fits +
           ". Its tips, at radius " + base::significant(root_radius(p)) +
           ", keep out of the involute of pinions of " + std::to_string(smallest) +
           " teeth or more; the tips of a pinion with fewer than " + std::to_string(difference) +
           " teeth less than the ring strike the ring's tips.";
}

}  // namespace gear
