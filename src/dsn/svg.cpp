// The SVG writer: the drawing in true units (inches), y up, every piece exact: a spline segment
// as the cubic Bezier of its Hermite segment, an arc as an SVG arc, a line as a line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsn/writers.hpp"

namespace dsn {

namespace {

constexpr double pi = 3.14159265358979323846;

std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string hex_color(std::uint8_t index) {
    Rgb c = color_rgb(index);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

std::string xy(const Point& p) { return exact(p.x) + " " + exact(p.y); }

Point arc_end_point(const Arc& a, bool at_end) { return arc_point(a, at_end ? a.angle : 0.0); }

// One arc as SVG arc commands from `from` to `to`. Sweeps beyond a half turn are split in two, so
// that neither half needs the large-arc choice to be right at exactly half a turn.
std::string arc_path(const Arc& a, const Point& from, const Point& to) {
    std::optional<PlaneArc> p = plane_arc(a);
    std::string d = "M " + xy(from);
    if (!p) {
        // Not in a plane z = constant: its projection, as a polyline.
        Record piece;
        piece.body = a;
        std::vector<Point> points = sample_curve(piece, 1e-6 * std::max(a.radius, 1e-300));
        for (std::size_t i = 1; i + 1 < points.size(); ++i) d += " L " + xy(points[i]);
        return d + " L " + xy(to);
    }
    // Seen from +z with y up, a counter-clockwise arc runs toward increasing angle: sweep flag 1.
    std::string r = exact(a.radius);
    std::string flag = p->sweep >= 0 ? "1" : "0";
    if (is_full_circle(a) || std::fabs(a.angle) > pi) {
        Point middle = arc_point(a, a.angle / 2);
        d += " A " + r + " " + r + " 0 0 " + flag + " " + xy(middle);
    }
    return d + " A " + r + " " + r + " 0 0 " + flag + " " + xy(to);
}

std::string spline_path(const Spline& s, const Point& from, const Point& to) {
    std::string d = "M " + xy(from);
    std::size_t n = segment_count(s);
    for (std::size_t k = 0; k < n; ++k) {
        Bezier b = segment_bezier(s, k);
        d += " C " + xy(b.p1) + " " + xy(b.p2) + " " + xy(k + 1 == n ? to : b.p3);
    }
    return d;
}

}  // namespace

std::string to_svg(const Drawing& d, const Outline& o, const SvgOptions& options) {
    SharedEnds ends = shared_ends(d, o, arc_end_point);
    std::map<std::uint8_t, std::string> names = layer_names(d);

    struct Circle {
        const char* name;
        double radius;
    };
    std::vector<Circle> circles;
    if (options.circles && o.curve_count > 0) {
        circles.push_back({"outside circle", o.largest_radius});
        circles.push_back({"root circle", o.smallest_radius});
        std::optional<double> base =
            options.base_radius ? options.base_radius : involute_base_radius(d);
        if (base) circles.push_back({"base circle", *base});
        if (options.pitch_radius) circles.push_back({"pitch circle", *options.pitch_radius});
    }

    // Bounds of everything drawn.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto grow = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    if (std::optional<Bounds> b = curve_bounds(d, o)) {
        grow(b->x0, b->y0);
        grow(b->x1, b->y1);
    }
    for (const Circle& c : circles) {
        grow(-c.radius, -c.radius);
        grow(c.radius, c.radius);
    }
    if (!(x0 <= x1)) x0 = y0 = -1, x1 = y1 = 1;
    double size = std::max(x1 - x0, y1 - y0);
    if (!(size > 0)) size = 1;
    double margin = 0.05 * size;
    x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
    double stroke = 0.002 * size;

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + exact(x1 - x0) +
           "in\" height=\"" + exact(y1 - y0) + "in\" viewBox=\"" + exact(x0) + " " + exact(-y1) +
           " " + exact(x1 - x0) + " " + exact(y1 - y0) + "\">\n";
    out +=
        "<title>" + xml_escape(d.header.producer + " " + d.header.producer_version) + "</title>\n";
    // Drawing coordinates inside, y up: the flip is the only transform.
    out += "<g transform=\"scale(1 -1)\" fill=\"none\" stroke-width=\"" + exact(stroke) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    if (!circles.empty()) {
        out += "<g id=\"circles\" stroke=\"#808080\" stroke-width=\"" + exact(stroke / 2) +
               "\" stroke-dasharray=\"" + exact(4 * stroke) + " " + exact(2 * stroke) + "\">\n";
        for (const Circle& c : circles) {
            out += "<circle cx=\"0\" cy=\"0\" r=\"" + exact(c.radius) + "\"><title>" + c.name +
                   "</title></circle>\n";
        }
        out += "</g>\n";
    }
    for (const auto& [layer, name] : names) {
        std::string body;
        for (std::size_t i = 0; i < d.records.size(); ++i) {
            const Record& r = d.records[i];
            if (r.layer != layer || !is_curve(r)) continue;
            std::string path;
            if (std::holds_alternative<Line>(r.body)) {
                path = "M " + xy(ends.start[i]) + " L " + xy(ends.end[i]);
            } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
                path = arc_path(*a, ends.start[i], ends.end[i]);
            } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
                path = spline_path(*s, ends.start[i], ends.end[i]);
            }
            body += "<path stroke=\"" + hex_color(r.color) + "\" d=\"" + path + "\"/>\n";
        }
        if (body.empty()) continue;
        out += "<g id=\"layer" + std::to_string(layer) + "\"><title>" + xml_escape(name) +
               "</title>\n" + body + "</g>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace dsn
