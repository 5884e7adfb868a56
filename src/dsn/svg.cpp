// The SVG writer: the drawing in true size (inches, millimetres or centimetres), y up, every
// piece exact: a spline segment as the cubic Bezier of its Hermite segment, an arc as an SVG arc,
// a line as a line. The file is read once more for each layer, which is one group.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dsn/svg.hpp"

namespace dsn {

namespace {

using std::numbers::pi;

// Text for XML of raw file bytes: the markup characters as entities, and the bytes that XML
// cannot hold as they stand as character references, as dump --json writes them: bytes above
// 127 as the code points of the same number, so that text that is no UTF-8 still makes a valid
// document; control bytes, which XML 1.0 allows in no form, as their visible pictures
// (U+2400 to U+241F, and U+2421 for 127).
std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        char reference[16];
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
                if (u < 0x20 || u == 0x7F) {
                    std::snprintf(reference, sizeof reference, "&#x%X;",
                                  u == 0x7F ? 0x2421u : 0x2400u + u);
                    out += reference;
                } else if (u > 0x7F) {
                    std::snprintf(reference, sizeof reference, "&#x%X;", unsigned(u));
                    out += reference;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// "#rrggbb" of a colour index, made once for each of the 256.
const std::string& hex_color(std::uint8_t index) {
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> made;
        for (int i = 0; i < 256; ++i) {
            Rgb c = color_rgb(static_cast<std::uint8_t>(i));
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
            made[static_cast<std::size_t>(i)] = buffer;
        }
        return made;
    }();
    return texts[index];
}

void xy(TextOut& out, const Point& p) { out << p.x << " " << p.y; }

// One arc as SVG arc commands from `from` to `to`. Sweeps beyond a half turn are split in two, so
// that neither half needs the large-arc choice to be right at exactly half a turn.
void arc_path(TextOut& out, const Arc& a, const Point& from, const Point& to) {
    std::optional<PlaneArc> p = plane_arc(a);
    out << "M ";
    xy(out, from);
    if (!p) {
        // Not in a plane z = constant: its projection, as a polyline.
        Record piece;
        piece.body = a;
        std::vector<Point> points = sample_curve(piece, 1e-6 * std::max(a.radius, 1e-300));
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            out << " L ";
            xy(out, points[i]);
        }
        out << " L ";
        xy(out, to);
        return;
    }
    // Seen from +z with y up, a counter-clockwise arc runs toward increasing angle: sweep flag 1.
    const char* flag = p->sweep >= 0 ? "1" : "0";
    if (is_full_circle(a) || std::fabs(a.angle) > pi) {
        out << " A " << a.radius << " " << a.radius << " 0 0 " << flag << " ";
        xy(out, arc_point(a, a.angle / 2));
    }
    out << " A " << a.radius << " " << a.radius << " 0 0 " << flag << " ";
    xy(out, to);
}

void spline_path(TextOut& out, const Spline& s, const Point& from, const Point& to) {
    out << "M ";
    xy(out, from);
    std::size_t n = segment_count(s);
    for (std::size_t k = 0; k < n; ++k) {
        Bezier b = segment_bezier(s, k);
        out << " C ";
        xy(out, b.p1);
        out << " ";
        xy(out, b.p2);
        out << " ";
        xy(out, k + 1 == n ? to : b.p3);
    }
}

// A curve to draw, with its number in the outline.
struct Piece {
    std::size_t curve = 0;
    Record record;
};

void path(TextOut& out, const Outline& o, const Piece& piece) {
    const Record& r = piece.record;
    out << "<path stroke=\"" << hex_color(r.color) << "\" d=\"";
    Point from = o.shared_end(piece.curve, false), to = o.shared_end(piece.curve, true);
    if (std::holds_alternative<Line>(r.body)) {
        out << "M ";
        xy(out, from);
        out << " L ";
        xy(out, to);
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        arc_path(out, *a, from, to);
    } else if (const Spline* sp = std::get_if<Spline>(&r.body)) {
        spline_path(out, *sp, from, to);
    }
    out << "\"/>\n";
}

struct Circle {
    const char* name;
    double radius;
};

// The drawing's frame: everything drawn with a margin of 5% of its size.
struct Frame {
    double x0, y0, x1, y1, stroke;
};

Frame frame_of(const Survey& s, const std::vector<Circle>& circles) {
    Box box = s.box;
    for (const Circle& c : circles) {
        box.add(Point{-c.radius, -c.radius, 0});
        box.add(Point{c.radius, c.radius, 0});
    }
    if (box.empty()) box = Box{-1, -1, 1, 1};
    double size = std::max(box.x1 - box.x0, box.y1 - box.y0);
    if (size == 0) size = 1;
    double margin = 0.05 * size;
    Frame f{box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin, 0.002 * size};
    for (double v : {f.x0, f.y0, f.x1, f.y1, f.x1 - f.x0, f.y1 - f.y0, size, f.stroke}) {
        if (!std::isfinite(v)) throw TooLarge();
    }
    return f;
}

}  // namespace

void write_svg(RecordPasses& passes, const Survey& s, const SvgOptions& options, TextOut& out) {
    const Outline& o = s.outline;
    check_drawable(s);
    std::vector<Circle> circles;
    if (options.circles && o.curve_count > 0) {
        circles.push_back({"outside circle", o.largest_radius});
        circles.push_back({"root circle", o.smallest_radius});
        std::optional<double> base = options.base_radius ? options.base_radius : s.base_radius;
        if (base) circles.push_back({"base circle", *base});
        if (options.pitch_radius) circles.push_back({"pitch circle", *options.pitch_radius});
    }
    const Frame f = frame_of(s, circles);
    const char* unit = unit_suffix(options.units);

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << f.x1 - f.x0
        << unit << "\" height=\"" << f.y1 - f.y0 << unit << "\" viewBox=\"" << f.x0 << " " << -f.y1
        << " " << f.x1 - f.x0 << " " << f.y1 - f.y0 << "\">\n";
    out << "<title>" << xml_escape(s.header.producer + " " + s.header.producer_version)
        << "</title>\n";
    // Drawing coordinates inside, y up: the flip is the only transform.
    out << "<g transform=\"scale(1 -1)\" fill=\"none\" stroke-width=\"" << f.stroke
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    if (!circles.empty()) {
        out << "<g id=\"circles\" stroke=\"#808080\" stroke-width=\"" << f.stroke / 2
            << "\" stroke-dasharray=\"" << 4 * f.stroke << " " << 2 * f.stroke << "\">\n";
        for (const Circle& c : circles) {
            out << "<circle cx=\"0\" cy=\"0\" r=\"" << c.radius << "\"><title>" << c.name
                << "</title></circle>\n";
        }
        out << "</g>\n";
    }
    for (const auto& [layer, name] : s.layers.names()) {
        auto exported = s.exported_by_layer.find(layer);
        if (exported == s.exported_by_layer.end() || exported->second == 0) continue;
        out << "<g id=\"layer" << int(layer) << "\"><title>" << xml_escape(name) << "</title>\n";
        CurveCursor cursor(o);
        OrderedText<Piece> paths(out, [&o](const Piece& p, TextOut& to) { path(to, o, p); });
        passes.read([&, layer = layer](std::size_t index, const Record& r) {
            if (!is_curve(r)) return;
            std::size_t c = cursor.take(index, r);
            if (r.layer != layer || o.is_degenerate(c)) return;
            Piece& p = paths.add();
            p.curve = c;
            p.record = r;
        });
        cursor.finish();
        paths.finish();
        out << "</g>\n";
    }
    out << "</g>\n</svg>\n";
}

std::string to_svg(const Drawing& d, const SvgOptions& options) {
    DrawingPasses passes(d);
    Survey s = survey(passes);
    std::string text;
    {
        TextOut out(text);
        write_svg(passes, s, options, out);
    }
    return text;
}

}  // namespace dsn
