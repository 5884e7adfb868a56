// The PNG preview through cairo. The picture frame has y down; drawing y up is flipped by the
// fitting transform. Curves are drawn as polylines a quarter of a pixel from the true curve.
#include "dsn/png.hpp"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "dsn/writers.hpp"

namespace dsn {

namespace {

void set_color(cairo_t* cr, std::uint8_t index, double shade) {
    Rgb c = color_rgb(index);
    cairo_set_source_rgb(cr, shade * c.r / 255.0, shade * c.g / 255.0, shade * c.b / 255.0);
}

// White on white would not show: white pieces are outlined in black.
bool is_white(std::uint8_t index) {
    Rgb c = color_rgb(index);
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// Where cairo's PNG encoder writes: the stream, and the first write error it met.
struct PngSink {
    std::FILE* stream;
    int error;
};

cairo_status_t write_to_stream(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PngSink*>(closure);
    errno = 0;
    if (std::fwrite(data, 1, length, sink->stream) != length) {
        if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string write_png(const Drawing& d, const Outline& o, std::FILE* out, int size) {
    if (size < 16 || size > 16384) return "picture size must be 16 to 16384 pixels";
    Bounds box = curve_bounds(d, o).value_or(Bounds{-1, -1, 1, 1});
    double w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (!std::isfinite(w) || !std::isfinite(h)) return "the drawing is too large to draw";
    double extent = std::max({w, h, 1e-300});
    // A margin of 5% on every side.
    double scale = 0.9 * size / extent;
    int width =
        std::max(16, static_cast<int>(std::lround(size * std::max(w, 0.1 * extent) / extent)));
    int height =
        std::max(16, static_cast<int>(std::lround(size * std::max(h, 0.1 * extent) / extent)));

    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return "cannot make a picture of that size";
    }
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()),
                                                         cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    double cx = 0.5 * (box.x0 + box.x1), cy = 0.5 * (box.y0 + box.y1);
    auto to_pixel = [&](const Point& p, double& x, double& y) {
        x = 0.5 * width + (p.x - cx) * scale;
        y = 0.5 * height - (p.y - cy) * scale;
    };
    double tolerance = 0.25 / scale;
    auto trace = [&](const std::vector<Point>& points, bool first) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            double x, y;
            to_pixel(points[i], x, y);
            if (i == 0 && first) {
                cairo_move_to(cr, x, y);
            } else {
                cairo_line_to(cr, x, y);
            }
        }
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double line_width = std::max(1.0, size / 400.0);

    if (o.closed()) {
        // Fill the closed chains together, so that a hole in a gear stays open.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        std::uint8_t color = 0;
        bool first_color = true;
        for (const Chain& chain : o.chains) {
            bool first = true;
            for (const ChainPiece& piece : chain.pieces) {
                if (first_color) color = d.records[piece.record].color, first_color = false;
                std::vector<Point> points = sample_curve(d.records[piece.record], tolerance);
                if (piece.reversed) std::reverse(points.begin(), points.end());
                trace(points, first);
                first = false;
            }
            cairo_close_path(cr);
        }
        set_color(cr, color, 1.0);
        cairo_fill_preserve(cr);
        if (is_white(color)) {
            cairo_set_source_rgb(cr, 0, 0, 0);
        } else {
            set_color(cr, color, 0.5);
        }
        cairo_set_line_width(cr, line_width);
        cairo_stroke(cr);
    } else {
        for (const Record& r : d.records) {
            if (!is_curve(r)) continue;
            trace(sample_curve(r, tolerance), true);
            if (is_white(r.color)) {
                cairo_set_source_rgb(cr, 0, 0, 0);
            } else {
                set_color(cr, r.color, 1.0);
            }
            cairo_set_line_width(cr, line_width);
            cairo_stroke(cr);
        }
    }
    cairo_surface_flush(surface.get());
    PngSink sink{out, 0};
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface.get(), write_to_stream, &sink);
    if (sink.error != 0) return std::strerror(sink.error);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return {};
}

}  // namespace dsn
