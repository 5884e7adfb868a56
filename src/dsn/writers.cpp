// Pieces shared by the SVG, DXF and PNG writers: colours, layer names, shared end points and the
// exact printing of numbers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "dsn/writers.hpp"

namespace dsn {

namespace {

struct ColorEntry {
    const char* name;
    Rgb rgb;
    int aci;
};

// The sixteen colours of the gear dialog's colour list. The DXF numbers: the six full colours
// and the two greys have their own numbers; the dark colours are the half-intensity shade of the
// same hue; black is 7, which CAD programs draw black on a white sheet (and white on a dark
// screen), and white is 255, the palette's fixed white.
constexpr ColorEntry colors[16] = {
    {"Black", {0, 0, 0}, 7},
    {"Dark Blue", {0, 0, 128}, 174},
    {"Dark Green", {0, 128, 0}, 94},
    {"Dark Cyan", {0, 128, 128}, 134},
    {"Dark Red", {128, 0, 0}, 14},
    {"Dark Purple", {128, 0, 128}, 214},
    {"Dark Yellow", {128, 128, 0}, 54},
    {"Light Grey", {192, 192, 192}, 9},
    {"Dark Grey", {128, 128, 128}, 8},
    {"Blue", {0, 0, 255}, 5},
    {"Green", {0, 255, 0}, 3},
    {"Cyan", {0, 255, 255}, 4},
    {"Red", {255, 0, 0}, 1},
    {"Purple", {255, 0, 255}, 6},
    {"Yellow", {255, 255, 0}, 2},
    {"White", {255, 255, 255}, 255},
};

bool allowed_in_layer_name(char c) {
    // Printable ASCII, without the characters that DXF layer names may not hold.
    if (c < 0x20 || c > 0x7E) return false;
    static const std::string forbidden = "<>/\\\":;?*|=`&'";
    return forbidden.find(c) == std::string::npos;
}

}  // namespace

Rgb color_rgb(std::uint8_t index) { return index < 16 ? colors[index].rgb : Rgb{}; }
const char* color_name(std::uint8_t index) { return index < 16 ? colors[index].name : "Unknown"; }
int color_aci(std::uint8_t index) { return index < 16 ? colors[index].aci : 7; }

std::map<std::uint8_t, std::string> layer_names(const Drawing& d) {
    std::map<std::uint8_t, std::string> names;
    std::set<std::string> taken;
    names[0] = "0";
    taken.insert("0");
    auto give = [&](std::uint8_t layer, std::string name) {
        if (name.empty() || taken.count(name))
            name += (name.empty() ? "Layer " : " ") + std::to_string(layer);
        names[layer] = name;
        taken.insert(name);
    };
    for (const Record& r : d.records) {
        const LayerName* n = std::get_if<LayerName>(&r.body);
        if (!n || r.layer == 0 || names.count(r.layer)) continue;
        std::string safe = n->name;
        std::replace_if(
            safe.begin(), safe.end(), [](char c) { return !allowed_in_layer_name(c); }, '_');
        give(r.layer, safe);
    }
    for (const Record& r : d.records) {
        if (!names.count(r.layer)) give(r.layer, "");
    }
    return names;
}

SharedEnds shared_ends(const Drawing& d, const Outline& o, ArcEndFunction arc_end) {
    SharedEnds s;
    const std::size_t n = d.records.size();
    s.start.resize(n);
    s.end.resize(n);
    std::vector<std::optional<Point>> junction_point(o.junctions.size());
    for (std::size_t j = 0; j < o.junctions.size(); ++j) {
        for (const EndRef& e : o.junctions[j].ends) {
            if (const Arc* a = std::get_if<Arc>(&d.records[e.record].body)) {
                junction_point[j] = arc_end(*a, e.at_end);
                break;
            }
        }
        if (!junction_point[j]) junction_point[j] = o.junctions[j].point;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::optional<CurveEnds> ends = curve_ends(d.records[i]);
        if (!ends) continue;
        if (const Arc* a = std::get_if<Arc>(&d.records[i].body)) {
            // An arc end stays where its own format puts it.
            s.start[i] = arc_end(*a, false);
            s.end[i] = arc_end(*a, true);
            continue;
        }
        s.start[i] = ends->start;
        s.end[i] = ends->end;
        if (auto j = o.junction_of(i, false)) s.start[i] = *junction_point[*j];
        if (auto j = o.junction_of(i, true)) s.end[i] = *junction_point[*j];
    }
    return s;
}

std::optional<double> involute_base_radius(const Drawing& d) {
    std::optional<double> base;
    for (const Record& r : d.records) {
        const Spline* s = std::get_if<Spline>(&r.body);
        if (!s) continue;
        for (const Node& node : s->nodes) {
            Point t = normalized(node.tangent);
            if (length(t) == 0) continue;
            double along = std::fabs(dot(node.point, t));
            if (!base || along > *base) base = along;
        }
    }
    return base;
}

std::optional<Bounds> curve_bounds(const Drawing& d, const Outline& o) {
    std::optional<Bounds> b;
    // A ten-thousandth of the size: the box is for framing, not for measuring.
    double tolerance = 1e-4 * std::max(o.largest_radius, 1e-300);
    for (const Record& r : d.records) {
        if (!is_curve(r)) continue;
        for (const Point& p : sample_curve(r, tolerance)) {
            if (!b) b = Bounds{p.x, p.y, p.x, p.y};
            b->x0 = std::min(b->x0, p.x);
            b->y0 = std::min(b->y0, p.y);
            b->x1 = std::max(b->x1, p.x);
            b->y1 = std::max(b->y1, p.y);
        }
    }
    return b;
}

std::string exact(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace dsn
