// The pairs of a pinion with a rack and with an internal gear: their shapes, their placement
// and how they move, and the kinds of interference that rings have. Frames as in mesh.cpp: for a
// ring the mesh frame's origin is the ring's centre with the pinion's centre at (D, 0) inside
// it; for a rack the mesh frame has the rack's pitch line on x = 0, its teeth towards the
// pinion's centre at (D, 0), and the rack moves along y.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>

#include "dsn/base_circle.hpp"
#include "dsn/curves.hpp"
#include "dsn/mesh.hpp"
#include "dsn/mesh_internal.hpp"
#include "dsn/mesh_kinds.hpp"
#include "dsn/outline.hpp"
#include "dsn/part_kind.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

MateKind mate_kind(const Drawing& gear) {
    PartFacts f = recognise_part(gear);
    if (f.rack) return MateKind::rack;
    if (f.ring) return MateKind::internal;
    return MateKind::external;
}

namespace mesh_detail {

namespace {

using std::numbers::pi;
constexpr double flattening = 1e-6;

// The closed chains of an outline flattened, each with its pieces appended to the shape's.
std::vector<std::vector<Sample>> closed_rings(const Drawing& d, const Outline& o, Shape& s,
                                              Piece (*turn)(const Piece&)) {
    std::vector<std::vector<Sample>> rings;
    std::vector<Piece> parts;
    std::size_t points = 0;
    for (const Chain& chain : o.chains) {
        if (!chain.closed) continue;
        std::vector<Sample> ring;
        for (const ChainPiece& cp : o.pieces_of(chain)) {
            record_pieces(d.records[cp.record], parts);
            std::vector<Sample> part;
            for (const Piece& raw : parts) {
                const Piece piece = turn ? turn(raw) : raw;
                const int index = static_cast<int>(s.pieces.push_back(piece));
                flatten(piece, index, s.tolerance, part);
            }
            if (cp.reversed) std::reverse(part.begin(), part.end());
            ring.insert(ring.end(), part.begin(), part.end());
            points += part.size();
            if (points > max_mesh_points) {
                throw MeshError("the outline is too detailed to mesh: it flattens into more than " +
                                std::to_string(max_mesh_points) + " points");
            }
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

// A quarter turn clockwise: (x, y) becomes (y, -x).
Point quarter(const Point& p) { return {p.y, -p.x, 0}; }

Piece quarter_piece(const Piece& p) {
    switch (p.kind) {
        case Piece::Kind::line:
            return Piece::of_line(quarter({p.line.ax, p.line.ay, 0}),
                                  quarter({p.line.bx, p.line.by, 0}));
        case Piece::Kind::arc:
            return Piece::of_arc(quarter({p.arc.cx, p.arc.cy, 0}), p.arc.radius,
                                 p.arc.start - 0.5 * pi, p.arc.sweep);
        case Piece::Kind::cubic: {
            const Piece::CubicPart& c = p.cubic;
            auto at = [&](int k) { return quarter({c.x[k], c.y[k], 0}); };
            return Piece::of_cubic(Bezier{at(0), at(1), at(2), at(3)});
        }
    }
    return p;
}

}  // namespace

Shape prepare_ring_shape(const Drawing& d) {
    Outline o = analyse_outline(d);
    if (!o.closed()) throw MeshError("the outline is not closed: mesh needs a whole gear");
    const PartFacts facts = recognise_part(d);
    const RingFacts& ring = *facts.ring;
    std::optional<double> base = involute_base_radius(d);
    if (!base || !(*base > 0)) {
        throw MeshError("no involute flanks (splines) to find the base circle from");
    }
    Shape s;
    s.kind = MateKind::internal;
    s.info.tooth_count = ring.teeth;
    s.info.base_radius = *base;
    s.info.outside_radius = ring.tip_radius;
    s.info.root_radius = ring.root_radius;
    // Where the ring's involutes end towards its tips: the smallest radius of a spline.
    s.info.involute_tip_radius = INFINITY;
    for (const Record& r : d.records) {
        if (std::holds_alternative<Spline>(r.body)) {
            s.info.involute_tip_radius =
                std::min(s.info.involute_tip_radius, radius_range(r).smallest);
        }
    }
    s.tolerance = flattening * ring.rim_radius;
    // The teeth are the smaller of the two chains; the rim encloses them.
    std::vector<std::vector<Sample>> rings = closed_rings(d, o, s, nullptr);
    double best_area = INFINITY;
    std::vector<Sample> teeth;
    for (std::vector<Sample>& r : rings) {
        double area = signed_area(r);
        if (std::fabs(area) < std::fabs(best_area)) {
            best_area = area;
            teeth = std::move(r);
        }
    }
    if (teeth.empty() || ring.teeth < 1) throw MeshError("no teeth found on the outline");
    if (best_area < 0) std::reverse(teeth.begin(), teeth.end());
    s.tooth_centre =
        centre_between_rise_and_fall(teeth, 0.5 * (ring.tip_radius + ring.root_radius));
    // Clockwise, so that the ring's material lies on the left of the direction of travel.
    std::reverse(teeth.begin(), teeth.end());
    s.ring = std::move(teeth);
    for (const Sample& x : s.ring) {
        s.angle.push_back(std::atan2(x.p.y, x.p.x));
        s.radius.push_back(length(x.p));
    }
    return s;
}

Shape prepare_rack_shape(const Drawing& d) {
    Outline o = analyse_outline(d);
    if (!o.closed()) throw MeshError("the outline is not closed: mesh needs a whole rack");
    const RackFacts rack = *recognise_part(d).rack;
    Shape s;
    s.kind = MateKind::rack;
    s.pitch = rack.pitch;
    s.flank_angle = rack.flank_angle;
    s.info.tooth_count = rack.teeth;
    s.info.outside_radius = rack.tip_line;
    s.info.root_radius = rack.root_line;
    s.info.involute_tip_radius = rack.tip_line;
    // As finely as a gear of the rack's tooth count would be flattened.
    s.tolerance = flattening * rack.teeth * rack.pitch / (2 * pi);
    std::vector<std::vector<Sample>> rings = closed_rings(d, o, s, quarter_piece);
    if (rings.size() != 1) throw MeshError("a rack's outline must be one closed chain");
    s.ring = std::move(rings.front());
    if (signed_area(s.ring) < 0) std::reverse(s.ring.begin(), s.ring.end());
    for (const Sample& x : s.ring) {
        s.radius.push_back(x.p.x);
        s.angle.push_back(x.p.y);
    }
    // The tooth space in the middle of the rack, where the pinion meshes: x along the rack is
    // -y in the shape's frame.
    const double middle_space = rack.first_tooth + rack.pitch * ((rack.teeth - 1) / 2 + 0.5);
    s.tooth_centre = -middle_space;
    return s;
}

void Pair::set_up_mate() {
    const MeshGear& p = pinion.info;
    const MeshGear& g = gear.info;
    pinion_start = -pinion.tooth_centre;
    gear_start = -gear.tooth_centre;
    // Inside a ring or against a rack the pinion's whole outline may face the mate.
    pinion_window = pi;
    if (kind == MateKind::rack) {
        gear_pitch = gear.pitch;
        rack_travel = p.tooth_count * gear.pitch / (2 * pi);
        if (!(distance - p.outside_radius < g.outside_radius)) {
            throw MeshError(
                "at this height above the rack's pitch line the pinion's outside circle does not "
                "reach the rack's tips (at " +
                    exact(g.outside_radius) + "): the pinion and the rack do not touch",
                true);
        }
        // The rack must reach past the pinion's outside circle either side of the mesh, by a
        // pitch for the travel over the steps.
        const int needed =
            static_cast<int>(std::ceil(2 * (p.outside_radius + gear.pitch) / gear.pitch)) + 1;
        if (g.tooth_count < needed) {
            throw MeshError("the rack is too short to mesh with this pinion: it needs at least " +
                            std::to_string(needed) + " teeth");
        }
        gear_window = p.outside_radius + gear.pitch;
        return;
    }
    gear_pitch = 2 * pi / g.tooth_count;
    if (!(g.tooth_count > p.tooth_count)) {
        throw MeshError("an internal gear needs more teeth than its pinion (" +
                        std::to_string(g.tooth_count) + " and " + std::to_string(p.tooth_count) +
                        ")");
    }
    if (!(distance > g.base_radius - p.base_radius)) {
        throw MeshError("the centre distance must exceed the difference of the base radii, " +
                            exact(g.base_radius - p.base_radius),
                        true);
    }
    if (!(distance + p.outside_radius > g.outside_radius)) {
        throw MeshError(
            "at this centre distance the pinion's outside circle does not reach the "
            "ring's tips (at radius " +
                exact(g.outside_radius) + "): the gears do not touch",
            true);
    }
    if (!(distance + p.outside_radius < g.root_radius + 0.5 * (g.root_radius - g.outside_radius)) ||
        !(distance - p.outside_radius > -g.outside_radius)) {
        throw MeshError("at this centre distance the pinion does not fit inside the ring", true);
    }
    const double margin_2 = pi * g.outside_radius / g.tooth_count;
    const double reach = p.outside_radius + margin_2;
    gear_window = reach < distance ? std::min(pi, std::asin(reach / distance) + 0.01) : pi;
}

}  // namespace mesh_detail

double profile_shift_of(const Header& header) {
    // "Profile_shift 0.300000", as the module writes it; anything else is no shift.
    constexpr std::string_view key = "Profile_shift ";
    const std::string_view text = header.text1;
    if (text.substr(0, key.size()) != key) return 0.0;
    double shift = 0.0;
    const char* first = text.data() + key.size();
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), shift);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(shift) ? shift
                                                                                            : 0.0;
}

std::optional<double> default_centre_distance(const Drawing& pinion, const Drawing& gear,
                                              double pressure_angle) {
    const PartFacts f = recognise_part(gear);
    if (!f.rack && !f.ring) return std::nullopt;
    return mesh_detail::default_centre_distance(mesh_detail::prepare_shape(pinion), pinion.header,
                                                gear, pressure_angle);
}

std::optional<double> mesh_detail::default_centre_distance(const Shape& p,
                                                           const Header& pinion_header,
                                                           const Drawing& gear,
                                                           double pressure_angle) {
    const PartFacts f = recognise_part(gear);
    if (!f.rack && !f.ring) return std::nullopt;
    // The pinion rolls on the rack's pitch line with its own pitch circle, whose circumference
    // holds its teeth at the rack's pitch; a shifted pinion stands its shift (in modules, the
    // rack's pitch over pi) higher. Its design file says the shift in its header's first text.
    if (f.rack) {
        const double module = f.rack->pitch / mesh_detail::pi;
        return p.info.tooth_count * f.rack->pitch / (2 * mesh_detail::pi) +
               profile_shift_of(pinion_header) * module;
    }
    // (N2 - N1) / (2 DP) = (rb2 - rb1) / cos(angle): the base circles are found from the flanks
    // alone, so neither gear's backlash nor an equal profile shift of both moves the distance;
    // the pressure angle, which no design file holds, is the one given.
    const mesh_detail::Shape g = mesh_detail::prepare_shape(gear);
    return (g.info.base_radius - p.info.base_radius) /
           std::cos(pressure_angle * mesh_detail::pi / 180);
}

}  // namespace dsn

namespace dsn::mesh_detail {

namespace {

std::string g9(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

double ring_area(const Ring& ring) {
    double area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& p = ring[i];
        const Point& q = ring[(i + 1) % ring.size()];
        area += p.x * q.y - q.x * p.y;
    }
    return std::fabs(area) / 2;
}

}  // namespace

void set_mate_operating_geometry(MeshReport& r, double d) {
    const double z1 = r.pinion.tooth_count, z2 = r.gear.tooth_count;
    r.centre_distance = d;
    if (r.kind == MateKind::rack) {
        // The pinion rolls on the rack with its reference pitch circle at any height; the
        // pressure angle is the rack's flank angle (set by analyse_mesh).
        r.ratio = 0;
        r.pinion.operating_pitch_radius = z1 * r.rack_pitch / (2 * pi);
        r.gear.operating_pitch_radius = 0;
    } else {
        r.ratio = z2 / z1;
        r.pinion.operating_pitch_radius = d * z1 / (z2 - z1);
        r.gear.operating_pitch_radius = d * z2 / (z2 - z1);
        r.operating_pressure_angle = std::acos((r.gear.base_radius - r.pinion.base_radius) / d);
    }
    // As for an external pair: a part in a million of the pinion's pitch radius is a touch.
    r.touch_tolerance = 1e-6 * r.pinion.operating_pitch_radius;
}

void set_mate_contact_and_clearances(MeshReport& r) {
    const double d = r.centre_distance;
    const MeshGear& p = r.pinion;
    const MeshGear& g = r.gear;
    const double s = std::sin(r.operating_pressure_angle);
    const double r1 = p.operating_pitch_radius;
    const double base_pitch = 2 * pi * p.base_radius / p.tooth_count;
    const double tip1 = std::min(
        p.involute_tip_radius > 0 ? p.involute_tip_radius : p.outside_radius, p.outside_radius);
    // The pinion's part of the path of contact: from the pitch point out to its tip circle.
    const double pinion_part =
        std::sqrt(std::max(0.0, tip1 * tip1 - p.base_radius * p.base_radius)) - r1 * s;
    double mate_part = 0;
    if (r.kind == MateKind::rack) {
        // From the pitch point to where the rack's tip line crosses the line of action, at
        // most to where that line touches the pinion's base circle.
        const double above = g.outside_radius - (d - r1);
        mate_part = std::min(above / s, r1 * s);
        r.pinion_tip_clearance = (d - p.outside_radius) - g.root_radius;
        r.gear_tip_clearance = (d - p.root_radius) - g.outside_radius;
    } else {
        // From the ring's tip circle (or where its involutes end) to the pitch point, at most
        // from where the line of action touches the pinion's base circle.
        const double tip2 = std::max(g.outside_radius, g.involute_tip_radius);
        const double along = std::sqrt(std::max(0.0, tip2 * tip2 - g.base_radius * g.base_radius));
        mate_part = std::min(g.operating_pitch_radius * s - along, r1 * s);
        r.pinion_tip_clearance = g.root_radius - (d + p.outside_radius);
        r.gear_tip_clearance = g.outside_radius - (d + p.root_radius);
    }
    r.contact_ratio = std::max(0.0, (std::max(0.0, pinion_part) + mate_part) / base_pitch);
}

void mate_mesh_box(const MeshReport& r, double& x0, double& y0, double& x1, double& y1) {
    const double d = r.centre_distance;
    const double ra1 = r.pinion.outside_radius;
    const double m = 1e-3 * std::max(d, ra1);
    y0 = -ra1 - m;
    y1 = ra1 + m;
    if (r.kind == MateKind::rack) {
        // The rack's teeth lie between the heights of its tips and roots below the pinion's
        // centre.
        x0 = std::min(r.pinion.root_radius, d - r.gear.outside_radius) - m;
        x1 = std::min(ra1, d - r.gear.root_radius) + m;
        return;
    }
    x0 = -ra1 - m;
    x1 = std::max(ra1, r.gear.root_radius - d) + m;
}

void locate_mate_region(const MeshReport& r, const OverlapRegion& largest, Interference& run) {
    const double d = r.centre_distance;
    const MeshGear& p = r.pinion;
    const MeshGear& g = r.gear;
    run.pinion_from = run.gear_from = INFINITY;
    run.pinion_to = run.gear_to = -INFINITY;
    for (const Point& x : largest.ring) {
        const double rp = std::sqrt(x.x * x.x + x.y * x.y);
        // A rack's heights above its pitch line, which lies at x = d; a ring's radii from its
        // centre at (-d, 0).
        const double rg =
            r.kind == MateKind::rack ? d - x.x : std::sqrt((x.x + d) * (x.x + d) + x.y * x.y);
        run.pinion_from = std::min(run.pinion_from, rp);
        run.pinion_to = std::max(run.pinion_to, rp);
        run.gear_from = std::min(run.gear_from, rg);
        run.gear_to = std::max(run.gear_to, rg);
    }
    const double pinion_reach =
        (p.outside_radius - run.pinion_to) / (p.outside_radius - p.root_radius);
    // How far the region lies from the mate's tips, over the depth of its teeth: a rack's tips
    // are its highest points, a ring's its innermost.
    const double gear_reach =
        r.kind == MateKind::rack
            ? (g.outside_radius - run.gear_to) / (g.outside_radius - g.root_radius)
            : (run.gear_from - g.outside_radius) / (g.root_radius - g.outside_radius);
    run.gear_cuts = gear_reach <= pinion_reach;
    if (r.kind != MateKind::internal) return;
    if (run.gear_from < g.base_radius) {
        run.kind = "the pinion's tips against the ring's flanks below its base circle";
    } else if (run.gear_cuts && run.pinion_from < p.base_radius) {
        run.kind =
            "involute interference: the ring's tips against the pinion's flanks below its "
            "base circle";
    } else if (pinion_reach < 0.3 && gear_reach < 0.3) {
        run.kind =
            "tip interference: the pinion's tips strike the ring's tips, as when the tooth "
            "counts are close";
    }
}

void check_radial_assembly(const Pair& pair, MeshReport& r) {
    RadialAssembly& a = r.assembly;
    a.checked = true;
    a.fits_concentric = r.pinion.outside_radius < r.gear.outside_radius;
    a.clear = false;
    if (!a.fits_concentric) return;
    // The pair at its first step, the ring in the middle of its play; the pinion moved out
    // from the ring's centre along the line of centres to its place.
    double best_forward = -INFINITY, best_reverse = -INFINITY;
    for (const MeshStep& x : r.steps) {
        best_forward = std::max(best_forward, x.forward);
        best_reverse = std::max(best_reverse, x.reverse);
    }
    const Ring hole = pair.world_ring(true, 0, 0.5 * (best_forward - best_reverse));
    const Ring pinion = pair.world_ring(false, 0, 0);
    const double area = ring_area(pinion);
    // An overlap smaller than a band of four chord errors round the pinion is the rounding of
    // the two flattened outlines, not a strike.
    double perimeter = 0;
    for (std::size_t i = 0; i < pinion.size(); ++i) {
        perimeter += distance_to(pinion[i], pinion[(i + 1) % pinion.size()]);
    }
    const double thin = 4 * std::max(pair.pinion.tolerance, pair.gear.tolerance) * perimeter;
    const double d = r.centre_distance;
    constexpr int positions = 64;
    // The last position is the pair in mesh, which the steps have judged.
    for (int k = 0; k < positions; ++k) {
        const double offset = d * k / positions;
        Ring moved = pinion;
        for (Point& x : moved) x.x += offset - d;
        double inside = 0;
        for (const OverlapRegion& region : overlap_regions(moved, hole)) inside += region.area;
        if (area - inside > thin) {
            a.strike_offset = offset;
            return;
        }
    }
    a.clear = true;
}

void mate_text_lines(const MeshReport& r, std::vector<std::string>& lines) {
    const MeshGear& g = r.gear;
    const std::string name = r.gear_name.empty() ? "" : " " + r.gear_name;
    const std::string angle = g9(r.operating_pressure_angle * 180 / pi) + " degrees";
    if (r.kind == MateKind::rack) {
        lines.push_back("rack" + name + ": " + std::to_string(g.tooth_count) + " teeth, pitch " +
                        g9(r.rack_pitch) + ", tips at " + g9(g.outside_radius) + " and roots at " +
                        g9(g.root_radius) + " above its pitch line");
        lines.push_back("pinion centre " + g9(r.centre_distance) +
                        " above the rack's pitch line; the rack moves " +
                        g9(r.pinion.operating_pitch_radius) +
                        " for each radian of the pinion's turn; operating pressure angle " + angle);
        return;
    }
    lines.push_back("internal gear" + name + ": " + std::to_string(g.tooth_count) +
                    " teeth, base radius " + g9(g.base_radius) + ", tip radius " +
                    g9(g.outside_radius) + ", root radius " + g9(g.root_radius) +
                    ", operating pitch radius " + g9(g.operating_pitch_radius));
    lines.push_back("centre distance " + g9(r.centre_distance) + ", ratio " + g9(r.ratio) +
                    " (the ring turns the same way as the pinion), operating pressure angle " +
                    angle);
}

std::string assembly_text(const RadialAssembly& a) {
    if (!a.fits_concentric) {
        return "assembly: the pinion's outside circle does not pass inside the ring's tips; "
               "assemble the pair axially";
    }
    if (!a.clear) {
        return "assembly: moved out from the ring's centre, the pinion's tips strike the ring's "
               "tips " +
               g9(a.strike_offset) + " from the centre; assemble the pair axially";
    }
    return "assembly: the pinion, moved out from the ring's centre to its place, clears the "
           "ring's tips; the pair can be assembled radially";
}

std::string mate_json(const MeshReport& r) {
    if (r.kind == MateKind::rack) {
        return ", \"kind\": \"rack\", \"rack\": {\"pitch\": " + exact(r.rack_pitch) +
               ", \"travel_per_radian\": " + exact(r.pinion.operating_pitch_radius) + "}";
    }
    const RadialAssembly& a = r.assembly;
    return std::string(", \"kind\": \"internal\", \"assembly\": {\"fits_concentric\": ") +
           (a.fits_concentric ? "true" : "false") +
           ", \"radial\": " + (a.clear ? "true" : "false") +
           ", \"strike_offset\": " + exact(a.strike_offset) + "}";
}

}  // namespace dsn::mesh_detail
