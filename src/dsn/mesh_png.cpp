// The mesh picture through cairo: the scene of mesh_scene drawn as mesh_svg draws it, the line
// of centres running up the picture (pinion below, gear above) and the figures underneath.
#include "dsn/mesh_png.hpp"

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace dsn {

namespace {

// Passes cairo's PNG bytes on to the stream, keeping the first write error.
struct PngSink {
    // The caller's stream: it is written to here but neither flushed nor closed.
    std::FILE* out;
    int error = 0;

    // Static, to fit cairo's callback type; the closure is the sink handed over along with it.
    // Cairo may call this many times for one picture.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<PngSink*>(closure);
        // A short write need not set errno, so it is cleared first and a failure that leaves it at
        // 0 counts as EIO.
        errno = 0;
        if (sink->error == 0 && std::fwrite(data, 1, length, sink->out) != length) {
            sink->error = errno != 0 ? errno : EIO;
        }
        return sink->error != 0 ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
    }
};

}  // namespace

std::string write_mesh_png(const MeshScene& scene, std::FILE* out, int width) {
    if (width < 64 || width > 16384) return "picture width must be 64 to 16384 pixels";
    const double view_w = scene.view_y1 - scene.view_y0;
    const double view_h = scene.view_x1 - scene.view_x0;
    // Written as a negated test so that a NaN extent is turned away too.
    if (!(view_w > 0) || !(view_h > 0)) return "nothing to draw";
    const double scale = width / view_w;
    // At 960 pixels the font is about 13 and a line about 18; below 666 pixels the font stays at
    // 9.
    const double font = std::max(9.0, width / 74.0);
    const double line = 1.4 * font;
    const int drawing = static_cast<int>(std::lround(view_h * scale));
    // The last baseline lies a whole number of lines below the drawing; the extra 0.8 of a line
    // keeps its descenders in the picture.
    const int height = drawing + static_cast<int>(std::lround(line * (scene.lines.size() + 0.8)));

    // Cairo reports failure through an error surface rather than null, so the status is what must
    // be checked.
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
    // A quarter turn of the world: x runs up and y to the left, so view_y1 is the left edge and
    // view_x1 the top.
    auto sx = [&](const Point& p) { return (scene.view_y1 - p.y) * scale; };
    auto sy = [&](const Point& p) { return (scene.view_x1 - p.x) * scale; };
    // The first colour fills, the second draws the edge. Filling keeps the path for the stroke,
    // which then clears it for the next call.
    auto fill = [&](const std::vector<Ring>& rings, double r, double g, double b, double er,
                    double eg, double eb) {
        for (const Ring& ring : rings) {
            for (std::size_t i = 0; i < ring.size(); ++i) {
                if (i == 0) {
                    cairo_move_to(cr, sx(ring[i]), sy(ring[i]));
                } else {
                    cairo_line_to(cr, sx(ring[i]), sy(ring[i]));
                }
            }
            cairo_close_path(cr);
        }
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, er, eg, eb);
        cairo_set_line_width(cr, std::max(1.0, width / 900.0));
        cairo_stroke(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Later shapes cover earlier ones, so the overlap must follow both gears to be seen.
    fill(scene.pinion, 0.72, 0.82, 0.94, 0.13, 0.23, 0.44);
    fill(scene.gear, 0.94, 0.86, 0.69, 0.42, 0.29, 0.06);
    if (!scene.overlap.empty()) fill(scene.overlap, 0.88, 0.13, 0.13, 0.56, 0, 0);
    // At 960 pixels this is about 5, giving a dot of radius 3, contact circles of 5 and overlap
    // circles of 14, as in the SVG.
    const double mark = std::max(3.0, width / 190.0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_arc(cr, sx(scene.pitch_point), sy(scene.pitch_point), 0.6 * mark, 0,
              2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.88, 0.13, 0.13);
    cairo_set_line_width(cr, std::max(1.5, width / 480.0));
    for (const Point& m : scene.overlap_marks) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, sx(m), sy(m), 2.8 * mark, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    cairo_set_line_width(cr, std::max(1.5, width / 480.0));
    for (const Point& c : scene.contacts) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, sx(c), sy(c), mark, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (std::size_t i = 0; i < scene.lines.size(); ++i) {
        // Cairo places text by its baseline, hence a full line below the drawing for the first.
        cairo_move_to(cr, 0.6 * font, drawing + line * (i + 1.0));
        cairo_show_text(cr, scene.lines[i].c_str());
    }
    cairo_surface_flush(surface.get());
    PngSink sink{out};
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface.get(), PngSink::write, &sink);
    // Checked first, because cairo's own status would only say that writing failed, not the
    // system's reason.
    if (sink.error != 0) return std::strerror(sink.error);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return {};
}

}  // namespace dsn
