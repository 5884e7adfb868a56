// Recognising a rack and an internal gear from their records.
#include "dsn/part_kind.hpp"

#include <algorithm>
#include <cmath>

#include "dsn/curves.hpp"

namespace dsn {

namespace {
// Relative to the drawing's size: what the generator's own rounding stays far below.
constexpr double relative = 1e-9;
}  // namespace

void PartSurvey::add(const Record& r) { take(r, nullptr); }
void PartSurvey::add(const Record& r, const RadiusRange& radii) { take(r, &radii); }

void PartSurvey::take(const Record& r, const RadiusRange* radii) {
    auto largest = [&] { return radii ? radii->largest : radius_range(r).largest; };
    if (const Line* l = std::get_if<Line>(&r.body)) {
        ++curves_;
        const double dx = l->end.x - l->start.x, dy = l->end.y - l->start.y;
        const double len = std::hypot(dx, dy);
        if (!(len > 0)) return;
        largest_other_ = std::max(largest_other_, largest());
        if (std::fabs(dy) <= relative * len) {
            levels_.push_back({0.5 * (l->start.y + l->end.y), std::min(l->start.x, l->end.x),
                               std::max(l->start.x, l->end.x)});
        } else if (std::fabs(dx) > relative * len) {
            slants_.push_back({std::atan(std::fabs(dx / dy)), l->start.x - l->start.y * dx / dy});
        }
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        ++curves_;
        // An arc in the plane, about the origin.
        const bool centred =
            lies_in_plane(*a) && std::hypot(a->center.x, a->center.y) <= relative * a->radius;
        if (centred && is_full_circle(*a)) {
            circles_.push_back(a->radius);
            return;
        }
        largest_other_ = std::max(largest_other_, largest());
        if (centred) centred_arcs_.push_back(a->radius);
    } else if (std::holds_alternative<Spline>(r.body)) {
        ++curves_;
        ++splines_;
        largest_other_ = std::max(largest_other_, largest());
    }
}

namespace {

// A rack: no involutes, no circles, its flanks lines of one angle and its top lands the
// horizontal lines at the top, evenly spaced.
template <class Slants>
std::optional<RackFacts> find_rack(const Slants& slants, std::vector<double> tops, double tip,
                                   double root) {
    if (slants.empty() || tops.size() < 2) return std::nullopt;
    const double angle = slants.front().angle;
    for (const auto& s : slants) {
        if (std::fabs(s.angle - angle) > 1e-9) return std::nullopt;
    }
    std::sort(tops.begin(), tops.end());
    RackFacts f;
    f.teeth = static_cast<int>(tops.size());
    f.pitch = (tops.back() - tops.front()) / (f.teeth - 1);
    // Teeth that do not stand apart, or numbers past what a drawing holds, make no rack.
    if (!(f.pitch > relative * std::max(1.0, std::fabs(tops.back()))) || !std::isfinite(f.pitch) ||
        !(angle > 0) || !std::isfinite(tip - root)) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < tops.size(); ++k) {
        if (std::fabs(tops[k] - tops[k - 1] - f.pitch) > 1e-6 * f.pitch) return std::nullopt;
    }
    f.first_tooth = tops.front();
    f.flank_angle = angle;
    f.tip_line = tip;
    f.root_line = root;
    // The width on y = 0 from the flank nearest the first tooth's centre line; the tooth
    // widens by 2 tan(angle) per unit downwards, so tooth and space are equally wide where the
    // width is half the pitch.
    double half = INFINITY;
    for (const auto& s : slants) half = std::min(half, std::fabs(s.x0 - f.first_tooth));
    f.datum_thickness = 2 * half;
    f.pitch_line = (f.datum_thickness - 0.5 * f.pitch) / (2 * std::tan(angle));
    return f;
}

}  // namespace

PartFacts PartSurvey::finish() const {
    PartFacts out;
    if (curves_ == 0) return out;
    if (splines_ == 0 && circles_.empty() && !levels_.empty()) {
        double tip = -INFINITY;
        for (const Level& l : levels_) tip = std::max(tip, l.y);
        const double size = std::max(1.0, std::fabs(tip));
        std::vector<double> tops;
        // The roots: the highest horizontal lines below the tips (the back edge lies lower).
        double root = -INFINITY;
        for (const Level& l : levels_) {
            if (std::fabs(l.y - tip) <= relative * size) {
                tops.push_back(0.5 * (l.x0 + l.x1));
            } else {
                root = std::max(root, l.y);
            }
        }
        if (std::isfinite(root)) out.rack = find_rack(slants_, tops, tip, root);
        return out;
    }
    if (circles_.size() == 1 && splines_ > 0 && !centred_arcs_.empty() &&
        circles_.front() > largest_other_) {
        RingFacts f;
        f.rim_radius = circles_.front();
        f.tip_radius = *std::min_element(centred_arcs_.begin(), centred_arcs_.end());
        for (double r : centred_arcs_) {
            if (std::fabs(r - f.tip_radius) <= relative * f.rim_radius) ++f.teeth;
        }
        f.root_radius = largest_other_;
        out.ring = f;
    }
    return out;
}

PartFacts recognise_part(const Drawing& d) {
    PartSurvey s;
    for (const Record& r : d.records) s.add(r);
    return s.finish();
}

}  // namespace dsn
