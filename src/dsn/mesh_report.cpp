// The figures of a mesh: the steps through one angular pitch of the pinion, backlash,
// transmission error, contact ratio, clearances and interference, as text, JSON and an SVG
// picture of the pair at one step. Frames and units as in mesh.cpp.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dsn/mesh.hpp"
#include "dsn/mesh_internal.hpp"
#include "dsn/mesh_kinds.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

namespace {

using namespace mesh_detail;

using std::numbers::pi;

// An overlap thinner than this many chord errors of the fine flattening is the flattening's
// own rounding at a contact, not material that the gears share.
constexpr double sliver_factor = 4;

std::string format(const char* spec, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, spec, v);
    return buffer;
}
std::string g9(double v) { return format("%.9g", v); }
std::string g6(double v) { return format("%.6g", v); }
std::string g4(double v) { return format("%.4g", v); }

double perimeter(const Ring& ring) {
    double l = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        l += distance_to(ring[i], ring[(i + 1) % ring.size()]);
    }
    return l;
}

// The gear's extra turn that places it for a picture or an overlap at one step: in the middle
// of the play that the pair has where nothing cuts (the most play each way over the steps), so
// that flanks in ordinary contact touch or stand apart evenly and a cut shows as overlap.
double placement_turn(const MeshReport& r) {
    double best_forward = -INFINITY, best_reverse = -INFINITY;
    for (const MeshStep& x : r.steps) {
        best_forward = std::max(best_forward, x.forward);
        best_reverse = std::max(best_reverse, x.reverse);
    }
    return 0.5 * (best_forward - best_reverse);
}

struct Overlap {
    std::vector<OverlapRegion> regions;
};

// The gear's material within a box: a ring's outline bounds the hole it leaves, so its
// material near the mesh is the box outside that outline.
std::vector<Ring> gear_material(const Pair& pair, const Ring& gear, double x0, double y0, double x1,
                                double y1) {
    if (pair.kind == MateKind::internal) return box_outside(gear, x0, y0, x1, y1);
    return clip_to_box(gear, x0, y0, x1, y1);
}

Overlap find_overlap(const Pair& pair, const MeshReport& r, int step, double x0, double y0,
                     double x1, double y1) {
    Overlap out;
    const double angle = r.steps[step].pinion_angle;
    const Pair::Box box{x0, y0, x1, y1};
    Ring pinion = pair.world_ring(false, angle, 0, &box);
    Ring gear = pair.world_ring(true, angle, placement_turn(r), &box);
    const double thin = sliver_factor * 1e-2 * std::max(pair.pinion.tolerance, pair.gear.tolerance);
    for (const Ring& a : clip_to_box(pinion, x0, y0, x1, y1)) {
        for (const Ring& b : gear_material(pair, gear, x0, y0, x1, y1)) {
            for (OverlapRegion& region : overlap_regions(a, b)) {
                double p = perimeter(region.ring);
                if (p > 0 && 2 * region.area / p > thin) out.regions.push_back(std::move(region));
            }
        }
    }
    return out;
}

// The box about the mesh where the gears can touch: between the two root circles along the
// line of centres, and as wide as the smaller outside circle across it.
void mesh_box(const MeshReport& r, double& x0, double& y0, double& x1, double& y1) {
    const double d = r.centre_distance;
    if (r.kind != MateKind::external) {
        mate_mesh_box(r, x0, y0, x1, y1);
        return;
    }
    x0 = std::max(-r.pinion.outside_radius, d - r.gear.outside_radius) - 1e-3 * d;
    x1 = std::min(r.pinion.outside_radius, d + r.gear.outside_radius) + 1e-3 * d;
    double h = std::min(r.pinion.outside_radius, r.gear.outside_radius);
    y0 = -h;
    y1 = h;
}

std::string json_gear(const MeshGear& g, const std::string& name) {
    return "{\"file\": " + json_text(name) + ", \"teeth\": " + std::to_string(g.tooth_count) +
           ", \"base_radius\": " + exact(g.base_radius) +
           ", \"outside_radius\": " + exact(g.outside_radius) +
           ", \"root_radius\": " + exact(g.root_radius) +
           ", \"involute_tip_radius\": " + exact(g.involute_tip_radius) +
           ", \"operating_pitch_radius\": " + exact(g.operating_pitch_radius) + "}";
}

std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

namespace {

// The operating pitch circles and pressure angle at the centre distance, and the tolerance
// below which an overlap is a touch.
void set_operating_geometry(MeshReport& r, double d) {
    if (r.kind != MateKind::external) {
        set_mate_operating_geometry(r, d);
        return;
    }
    const double z1 = r.pinion.tooth_count, z2 = r.gear.tooth_count;
    r.centre_distance = d;
    r.ratio = z2 / z1;
    r.pinion.operating_pitch_radius = d * z1 / (z1 + z2);
    r.gear.operating_pitch_radius = d * z2 / (z1 + z2);
    r.operating_pressure_angle = std::acos((r.pinion.base_radius + r.gear.base_radius) / d);
    // The figures are resolved far finer than this; an overlap below it is a touch. A part in a
    // million of the pitch radius is below any machining tolerance, and above the error with
    // which the generator's splines follow the involute.
    r.touch_tolerance = 1e-6 * r.pinion.operating_pitch_radius;
}

// The play at each step through one angular pitch of the pinion, and from it the backlash and
// the transmission error both ways.
// Tells on a terminal how far a long stepping has got: from a second after it began, twice a
// second, on one line of standard error that is cleared when the stepping ends. Nothing is shown
// when standard error goes to a file or a pipe, nor for a stepping of less than a second.
class StepProgress {
  public:
    explicit StepProgress(int steps) : steps_(steps), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~StepProgress() {
        if (written_) std::fprintf(stderr, "\r%*s\r", width_, "");
    }
    void at(int k) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (now < next_) return;
        if (next_ == Clock::time_point{}) {
            next_ = now + std::chrono::seconds(1);
            return;
        }
        next_ = now + std::chrono::milliseconds(500);
        width_ = std::max(width_, std::fprintf(stderr, "\rmesh: step %d of %d", k, steps_) - 1);
        std::fflush(stderr);
        written_ = true;
    }

  private:
    using Clock = std::chrono::steady_clock;
    int steps_;
    bool shown_, written_ = false;
    int width_ = 0;
    Clock::time_point next_{};
};

void step_through_one_pitch(Pair& pair, int steps, MeshReport& r) {
    StepProgress progress(steps);
    // A rack's play is a length already.
    const double r2 = r.kind == MateKind::rack ? 1.0 : r.gear.operating_pitch_radius;
    const double pitch = 2 * pi / r.pinion.tooth_count;
    double sum = 0;
    r.backlash_min = INFINITY;
    r.backlash_max = -INFINITY;
    double f_min = INFINITY, f_max = -INFINITY, v_min = INFINITY, v_max = -INFINITY;
    const std::vector<StepResult> results =
        pair.steps(pitch, steps, [&](int k) { progress.at(k); });
    for (int k = 0; k < steps; ++k) {
        double angle = pitch * k / steps;
        const StepResult& s = results[k];
        MeshStep m;
        m.pinion_angle = angle;
        m.forward = s.forward;
        m.reverse = s.reverse;
        m.backlash = (s.forward + s.reverse) * r2;
        m.forward_contact = s.forward_contact;
        m.reverse_contact = s.reverse_contact;
        r.steps.push_back(m);
        sum += m.backlash;
        if (m.backlash < r.backlash_min) {
            r.backlash_min = m.backlash;
            r.worst_step = k;
        }
        r.backlash_max = std::max(r.backlash_max, m.backlash);
        f_min = std::min(f_min, s.forward);
        f_max = std::max(f_max, s.forward);
        v_min = std::min(v_min, s.reverse);
        v_max = std::max(v_max, s.reverse);
    }
    r.backlash_mean = sum / steps;
    r.error_forward = (f_max - f_min) * r2;
    r.error_reverse = (v_max - v_min) * r2;
}

// The contact ratio: the length of the path of contact on the line of action over the base
// pitch. Each gear's part of the path runs from the pitch point to where its involute ends, at
// most to where the line of action touches the other base circle. And the clearance at each
// gear's tips.
void set_contact_and_clearances(MeshReport& r) {
    if (r.kind != MateKind::external) {
        set_mate_contact_and_clearances(r);
        return;
    }
    const double d = r.centre_distance;
    const double line = d * std::sin(r.operating_pressure_angle);
    auto reach = [&](const MeshGear& g) {
        double tip = std::min(g.involute_tip_radius > 0 ? g.involute_tip_radius : g.outside_radius,
                              g.outside_radius);
        double s = tip > g.base_radius ? std::sqrt(tip * tip - g.base_radius * g.base_radius) : 0;
        return std::min(s, line);
    };
    r.contact_ratio = std::max(0.0, (reach(r.pinion) + reach(r.gear) - line) /
                                        (2 * pi * r.pinion.base_radius / r.pinion.tooth_count));
    r.pinion_tip_clearance = d - r.pinion.outside_radius - r.gear.root_radius;
    r.gear_tip_clearance = d - r.gear.outside_radius - r.pinion.root_radius;
}

// Where the largest region of overlap lies, as radii from each gear's centre, and whose tip it
// is: the region reaches nearer to that gear's outside circle, for the depth of its teeth.
void locate_region(const MeshReport& r, const OverlapRegion& largest, Interference& run) {
    if (r.kind != MateKind::external) {
        locate_mate_region(r, largest, run);
        return;
    }
    run.pinion_from = run.gear_from = INFINITY;
    const Point gear_centre{r.centre_distance, 0, 0};
    for (const Point& p : largest.ring) {
        double rp = std::sqrt(p.x * p.x + p.y * p.y), rg = distance_to(p, gear_centre);
        run.pinion_from = std::min(run.pinion_from, rp);
        run.pinion_to = std::max(run.pinion_to, rp);
        run.gear_from = std::min(run.gear_from, rg);
        run.gear_to = std::max(run.gear_to, rg);
    }
    double gear_reach =
        (r.gear.outside_radius - run.gear_to) / (r.gear.outside_radius - r.gear.root_radius);
    double pinion_reach = (r.pinion.outside_radius - run.pinion_to) /
                          (r.pinion.outside_radius - r.pinion.root_radius);
    run.gear_cuts = gear_reach <= pinion_reach;
}

// The runs of steps at which the outlines overlap by more than a touch, each with the overlap at
// its worst step, its area and where it lies.
void find_interference(Pair& pair, int steps, MeshReport& r) {
    double x0, y0, x1, y1;
    mesh_box(r, x0, y0, x1, y1);
    for (int k = 0; k < steps;) {
        if (!(r.steps[k].backlash < -r.touch_tolerance)) {
            ++k;
            continue;
        }
        Interference run;
        run.first_step = k;
        run.worst_step = k;
        while (k < steps && r.steps[k].backlash < -r.touch_tolerance) {
            if (r.steps[k].backlash < r.steps[run.worst_step].backlash) run.worst_step = k;
            run.last_step = k;
            ++k;
        }
        run.overlap = -r.steps[run.worst_step].backlash;
        Overlap overlap = find_overlap(pair, r, run.worst_step, x0, y0, x1, y1);
        const OverlapRegion* largest = nullptr;
        for (const OverlapRegion& region : overlap.regions) {
            run.area += region.area;
            if (!largest || region.area > largest->area) largest = &region;
        }
        if (largest) locate_region(r, *largest, run);
        r.interference.push_back(run);
    }
    // The steps cover one pitch, so a run that ends on the last step goes on at the first.
    if (r.interference.size() > 1 && r.interference.front().first_step == 0 &&
        r.interference.back().last_step == steps - 1) {
        Interference& last = r.interference.back();
        const Interference& first = r.interference.front();
        if (first.overlap > last.overlap) {
            int from = last.first_step;
            last = first;
            last.first_step = from;
        } else {
            last.last_step = first.last_step;
        }
        r.interference.erase(r.interference.begin());
    }
}

}  // namespace

namespace {

// A gear's shape: the one made as it was read, or made from its drawing.
std::shared_ptr<const Shape> shape_of(const MeshInput& input) {
    return input.shape ? input.shape : std::make_shared<const Shape>(prepare_shape(input.drawing));
}

// The figures of a pair; `standard_distance` is where a rack or a ring goes when no distance is
// given.
template <class StandardDistance>
MeshReport analyse(Pair& pair, const MeshOptions& options, StandardDistance standard_distance) {
    MeshReport r;
    r.kind = pair.kind;
    r.rack_pitch = pair.gear.pitch;
    r.operating_pressure_angle = pair.gear.flank_angle;
    double d = options.centre_distance;
    // Without a distance a rack or a ring is placed at its standard one, an external pair at
    // its tight mesh.
    if (!(d > 0) && r.kind != MateKind::external) d = standard_distance();
    r.tight_mesh = !(d > 0);
    if (r.tight_mesh) {
        d = tight_centre_distance(pair, options.steps);
    } else {
        pair.place_at(d);
    }
    r.pinion = pair.pinion.info;
    r.gear = pair.gear.info;
    set_operating_geometry(r, d);
    step_through_one_pitch(pair, options.steps, r);
    set_contact_and_clearances(r);
    if (r.kind == MateKind::external) set_tip_shortening(r, options.rack_pressure_angle);
    find_interference(pair, options.steps, r);
    if (r.kind == MateKind::internal) check_radial_assembly(pair, r);
    return r;
}

}  // namespace

MeshReport analyse_mesh(const Drawing& pinion, const Drawing& gear, const MeshOptions& options) {
    if (options.steps < 1) throw MeshError("the number of steps must be at least 1");
    Pair pair(pinion, gear);
    return analyse(pair, options, [&] {
        return *default_centre_distance(pinion, gear, options.rack_pressure_angle);
    });
}

MeshReport analyse_mesh(const MeshInput& pinion, const MeshInput& gear,
                        const MeshOptions& options) {
    if (options.steps < 1) throw MeshError("the number of steps must be at least 1");
    std::shared_ptr<const Shape> pinion_shape = shape_of(pinion);
    std::shared_ptr<const Shape> gear_shape = shape_of(gear);
    Pair pair(std::move(pinion_shape), std::move(gear_shape));
    // A rack or a ring is always held whole; the pinion's shape is the pair's.
    return analyse(pair, options, [&] {
        return *default_centre_distance(pair.pinion, pinion.drawing.header, gear.drawing,
                                        options.rack_pressure_angle);
    });
}

namespace {

// What the pair's clearance lacks against standard gears, and the tip shortening that gives it.
std::string tip_shortening_line(const MeshReport& r) {
    std::string line = "standard clearance " + g6(r.standard_clearance) +
                       " (for gears cut by one rack of " + g6(r.rack_pressure_angle) +
                       " degrees, module " + g6(r.module) + ", addendum one module): ";
    if (!(r.pinion_tip_shortening > 0) && !(r.gear_tip_shortening > 0))
        return line + "kept, no tip shortening needed";
    auto shortening = [&](const char* whose, double by) {
        return std::string("of the ") + whose + " by " + g6(by) + " (" + g4(by / r.module) +
               " of a module)";
    };
    line += "restored by shortening the tips ";
    if (r.pinion_tip_shortening > 0) line += shortening("pinion", r.pinion_tip_shortening);
    if (r.pinion_tip_shortening > 0 && r.gear_tip_shortening > 0) line += " and ";
    if (r.gear_tip_shortening > 0) line += shortening("gear", r.gear_tip_shortening);
    return line;
}

}  // namespace

std::vector<std::string> mesh_text(const MeshReport& r) {
    std::vector<std::string> lines;
    auto gear_line = [&](const char* role, const std::string& name, const MeshGear& g) {
        lines.push_back(std::string(role) + (name.empty() ? "" : " " + name) + ": " +
                        std::to_string(g.tooth_count) + " teeth, base radius " + g9(g.base_radius) +
                        ", outside radius " + g9(g.outside_radius) + ", root radius " +
                        g9(g.root_radius) + ", operating pitch radius " +
                        g9(g.operating_pitch_radius));
    };
    gear_line("pinion", r.pinion_name, r.pinion);
    if (r.kind == MateKind::external) {
        gear_line("gear", r.gear_name, r.gear);
        if (r.tight_mesh) {
            lines.push_back(
                "no centre distance given: the tight mesh, with no play, is at centre "
                "distance " +
                g9(r.centre_distance));
        }
        lines.push_back("centre distance " + g9(r.centre_distance) + ", ratio " + g9(r.ratio) +
                        ", operating pressure angle " + g9(r.operating_pressure_angle * 180 / pi) +
                        " degrees");
    } else {
        mate_text_lines(r, lines);
    }
    lines.push_back("backlash on the pitch circle: min " + g9(r.backlash_min) + ", mean " +
                    g9(r.backlash_mean) + ", max " + g9(r.backlash_max) + " over " +
                    std::to_string(r.steps.size()) + " steps");
    lines.push_back("transmission error, peak to peak on the pitch circle: forward flanks " +
                    g9(r.error_forward) + ", reverse flanks " + g9(r.error_reverse));
    lines.push_back("contact ratio " + g6(r.contact_ratio));
    const char* mate = r.kind == MateKind::rack       ? "rack"
                       : r.kind == MateKind::internal ? "ring"
                                                      : "gear";
    lines.push_back(std::string("tip-to-root clearance: pinion tip to ") + mate + " root " +
                    g9(r.pinion_tip_clearance) + ", " + mate + " tip to pinion root " +
                    g9(r.gear_tip_clearance));
    if (r.kind == MateKind::external) lines.push_back(tip_shortening_line(r));
    for (const Interference& i : r.interference) {
        std::string steps = i.first_step == i.last_step ? "step " + std::to_string(i.first_step)
                                                        : "steps " + std::to_string(i.first_step) +
                                                              " to " + std::to_string(i.last_step);
        if (i.last_step < i.first_step) {
            steps = "steps " + std::to_string(i.first_step) + " to " +
                    std::to_string(r.steps.size() - 1) + " and 0 to " + std::to_string(i.last_step);
        }
        std::string what = "interference at " + steps + ": ";
        const bool gear_cuts = i.gear_cuts;
        const MeshGear& cut = gear_cuts ? r.pinion : r.gear;
        double from = gear_cuts ? i.pinion_from : i.gear_from;
        double to = gear_cuts ? i.pinion_to : i.gear_to;
        what += gear_cuts ? std::string("the ") + mate + "'s tip cuts " : "the pinion's tip cuts ";
        what += g4(i.overlap) + (gear_cuts ? " into the pinion" : std::string(" into the ") + mate);
        if (i.area > 0 && !(r.kind == MateKind::rack && !gear_cuts)) {
            what += " between radius " + g4(from) + " and " + g4(to);
            what +=
                from < cut.base_radius ? ", below its base circle " : ", above its base circle ";
            what += g4(cut.base_radius);
        } else if (i.area > 0) {
            what += " between heights " + g4(from) + " and " + g4(to) + " above its pitch line";
        }
        if (!i.kind.empty()) what += " (" + i.kind + ")";
        lines.push_back(what);
    }
    if (r.assembly.checked) lines.push_back(assembly_text(r.assembly));
    if (r.meshes()) {
        lines.push_back("the pair meshes");
    } else {
        std::size_t bad = 0;
        for (const Interference& i : r.interference) {
            bad += i.last_step >= i.first_step ? i.last_step - i.first_step + 1
                                               : r.steps.size() - i.first_step + i.last_step + 1;
        }
        lines.push_back("the pair does not mesh: the outlines overlap at " + std::to_string(bad) +
                        " of " + std::to_string(r.steps.size()) + " steps");
    }
    return lines;
}

std::string mesh_json(const MeshReport& r) {
    std::string out = "{\"pinion\": " + json_gear(r.pinion, r.pinion_name) +
                      ", \"gear\": " + json_gear(r.gear, r.gear_name);
    // Only a pair with a rack or a ring says what its gear is, so an external pair's figures
    // stay as they were.
    if (r.kind != MateKind::external) out += mate_json(r);
    out += ", \"centre_distance\": " + exact(r.centre_distance) + ", \"ratio\": " + exact(r.ratio);
    out += ", \"operating_pressure_angle\": " + exact(r.operating_pressure_angle * 180 / pi);
    out += ", \"steps\": " + std::to_string(r.steps.size());
    out += ", \"backlash\": {\"min\": " + exact(r.backlash_min) +
           ", \"mean\": " + exact(r.backlash_mean) + ", \"max\": " + exact(r.backlash_max) + "}";
    out += ", \"transmission_error\": {\"forward\": " + exact(r.error_forward) +
           ", \"reverse\": " + exact(r.error_reverse) + "}";
    out += ", \"contact_ratio\": " + exact(r.contact_ratio);
    out += ", \"clearance\": {\"pinion_tip_to_gear_root\": " + exact(r.pinion_tip_clearance) +
           ", \"gear_tip_to_pinion_root\": " + exact(r.gear_tip_clearance) + "}";
    out += ", \"tight_mesh\": " + std::string(r.tight_mesh ? "true" : "false");
    out += ", \"standard_clearance\": {\"clearance\": " + exact(r.standard_clearance) +
           ", \"rack_pressure_angle\": " + exact(r.rack_pressure_angle) +
           ", \"module\": " + exact(r.module) +
           ", \"standard_centre_distance\": " + exact(r.standard_centre_distance) +
           ", \"pinion_tip_shortening\": " + exact(r.pinion_tip_shortening) +
           ", \"gear_tip_shortening\": " + exact(r.gear_tip_shortening) + "}";
    out += ", \"touch_tolerance\": " + exact(r.touch_tolerance);
    out += ", \"worst_step\": " + std::to_string(r.worst_step);
    out += ", \"meshes\": " + std::string(r.meshes() ? "true" : "false");
    out += ", \"interference\": [";
    for (std::size_t k = 0; k < r.interference.size(); ++k) {
        const Interference& i = r.interference[k];
        if (k > 0) out += ", ";
        out += "{\"first_step\": " + std::to_string(i.first_step) +
               ", \"last_step\": " + std::to_string(i.last_step) +
               ", \"worst_step\": " + std::to_string(i.worst_step) +
               ", \"overlap\": " + exact(i.overlap) + ", \"cutting\": \"" +
               (i.gear_cuts ? "gear" : "pinion") + "\", \"area\": " + exact(i.area) +
               ", \"pinion_radii\": [" + exact(i.pinion_from) + ", " + exact(i.pinion_to) +
               "], \"gear_radii\": [" + exact(i.gear_from) + ", " + exact(i.gear_to) + "]" +
               (i.kind.empty() ? "" : ", \"kind\": " + json_text(i.kind)) + "}";
    }
    return out + "]}\n";
}

namespace {

MeshScene scene_of(const Pair& pair, const MeshReport& r, int step) {
    MeshScene scene;
    const double r1 = r.pinion.operating_pitch_radius;
    const double depth = std::max(r.pinion.outside_radius - r.pinion.root_radius,
                                  r.gear.outside_radius - r.gear.root_radius);
    const double circular_pitch = 2 * pi * r1 / r.pinion.tooth_count;
    // Along the line of centres the view holds both gears' teeth; across it, about three
    // pitches, a view three halves as wide as it is deep.
    const double half_depth = 1.3 * depth;
    const double half_width = std::max(1.5 * half_depth, 1.6 * circular_pitch);
    scene.pitch_point = {r1, 0, 0};
    scene.view_x0 = r1 - half_depth;
    scene.view_x1 = r1 + half_depth;
    scene.view_y0 = -half_width;
    scene.view_y1 = half_width;
    const MeshStep& s = r.steps[step];
    const double turn = placement_turn(r);
    for (const Ring& ring : clip_to_box(pair.world_ring(false, s.pinion_angle, 0), scene.view_x0,
                                        scene.view_y0, scene.view_x1, scene.view_y1)) {
        scene.pinion.push_back(ring);
    }
    for (const Ring& ring :
         gear_material(pair, pair.world_ring(true, s.pinion_angle, turn), scene.view_x0,
                       scene.view_y0, scene.view_x1, scene.view_y1)) {
        scene.gear.push_back(ring);
    }
    Overlap overlap =
        find_overlap(pair, r, step, scene.view_x0, scene.view_y0, scene.view_x1, scene.view_y1);
    for (const OverlapRegion& region : overlap.regions) {
        scene.overlap.push_back(region.ring);
        Point middle;
        for (const Point& p : region.ring) middle = middle + p;
        scene.overlap_marks.push_back((1.0 / region.ring.size()) * middle);
    }
    scene.contacts = {s.forward_contact, s.reverse_contact};
    std::vector<std::string> lines = mesh_text(r);
    lines.push_back("drawn at step " + std::to_string(step) + ", the pinion turned " +
                    g6(s.pinion_angle * 180 / pi) + " degrees; backlash there " + g9(s.backlash));
    // Lines longer than the picture is wide go on, indented, on the next line.
    constexpr std::size_t width = 104;
    for (std::string line : lines) {
        while (line.size() > width) {
            std::size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut < 8) cut = width;
            scene.lines.push_back(line.substr(0, cut));
            line = "    " + line.substr(line[cut] == ' ' ? cut + 1 : cut);
        }
        scene.lines.push_back(line);
    }
    return scene;
}

}  // namespace

MeshScene mesh_scene(const Drawing& pinion, const Drawing& gear, const MeshReport& r, int step) {
    return scene_of(Pair(pinion, gear, r.centre_distance), r, step);
}

MeshScene mesh_scene(const MeshInput& pinion, const MeshInput& gear, const MeshReport& r,
                     int step) {
    std::shared_ptr<const Shape> pinion_shape = shape_of(pinion);
    std::shared_ptr<const Shape> gear_shape = shape_of(gear);
    Pair pair(std::move(pinion_shape), std::move(gear_shape));
    pair.place_at(r.centre_distance);
    return scene_of(pair, r, step);
}

std::string mesh_svg(const MeshScene& scene) {
    // The line of centres runs up the picture: the pinion below, the gear above. A picture point
    // (u, v) is the world point (x, y) turned a quarter turn: u = -y, v = x.
    const double width_px = 960;
    const double view_w = scene.view_y1 - scene.view_y0;
    const double view_h = scene.view_x1 - scene.view_x0;
    const double scale = width_px / view_w;
    const double drawing_px = view_h * scale;
    const double line_px = 18;
    const double height_px = drawing_px + 12 + line_px * scene.lines.size();
    auto sx = [&](const Point& p) { return (-p.y - (-scene.view_y1)) * scale; };
    auto sy = [&](const Point& p) { return (scene.view_x1 - p.x) * scale; };
    auto path = [&](const std::vector<Ring>& rings) {
        std::string d;
        for (const Ring& ring : rings) {
            for (std::size_t i = 0; i < ring.size(); ++i) {
                d += (i == 0 ? "M" : "L") + format("%.2f", sx(ring[i])) + "," +
                     format("%.2f", sy(ring[i]));
            }
            d += "Z";
        }
        return d;
    };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           format("%.0f", width_px) + "\" height=\"" + format("%.0f", height_px) +
           "\" viewBox=\"0 0 " + format("%.0f", width_px) + " " + format("%.0f", height_px) +
           "\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += "<path d=\"" + path(scene.pinion) +
           "\" fill=\"#b8d0f0\" stroke=\"#203a70\" stroke-width=\"1\"/>\n";
    out += "<path d=\"" + path(scene.gear) +
           "\" fill=\"#f0dcb0\" stroke=\"#6a4a10\" stroke-width=\"1\"/>\n";
    if (!scene.overlap.empty()) {
        out += "<path d=\"" + path(scene.overlap) +
               "\" fill=\"#e02020\" stroke=\"#900000\" stroke-width=\"1\"/>\n";
    }
    for (const Point& m : scene.overlap_marks) {
        out += "<circle cx=\"" + format("%.2f", sx(m)) + "\" cy=\"" + format("%.2f", sy(m)) +
               "\" r=\"14\" fill=\"none\" stroke=\"#e02020\" stroke-width=\"2\"/>\n";
    }
    const Point& p = scene.pitch_point;
    out += "<circle cx=\"" + format("%.2f", sx(p)) + "\" cy=\"" + format("%.2f", sy(p)) +
           "\" r=\"3\" fill=\"black\"/>\n";
    for (const Point& c : scene.contacts) {
        out += "<circle cx=\"" + format("%.2f", sx(c)) + "\" cy=\"" + format("%.2f", sy(c)) +
               "\" r=\"5\" fill=\"none\" stroke=\"#008000\" stroke-width=\"2\"/>\n";
    }
    out += "<g font-family=\"monospace\" font-size=\"13\" fill=\"black\" xml:space=\"preserve\">\n";
    for (std::size_t i = 0; i < scene.lines.size(); ++i) {
        out += "<text x=\"8\" y=\"" + format("%.0f", drawing_px + 12 + line_px * (i + 0.8)) +
               "\">" + xml_text(scene.lines[i]) + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace dsn
