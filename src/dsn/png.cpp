// The PNG preview through cairo. The picture frame has y down; drawing y up is flipped by the
// fitting transform. Curves are drawn as polylines a quarter of a pixel from the true curve.
// A closed outline is filled chain by chain, and its records lie in the file in another order
// than along the outline: so each record is first reduced to the few pixel points that show
// it, and those are joined along the chains.
#include "dsn/png.hpp"

#include "dsn/text_out.hpp"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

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

// The fit of the drawing into the picture.
struct Fit {
    int width = 0, height = 0;
    double scale = 0, cx = 0, cy = 0;
    void to_pixel(const Point& p, double& x, double& y) const {
        x = 0.5 * width + (p.x - cx) * scale;
        y = 0.5 * height - (p.y - cy) * scale;
    }
};

// The pixel points of one curve, a quarter of a pixel from it, without points closer than a
// tenth of a pixel to the one before (the ends are always kept).
void pixel_points(const Record& r, const Fit& fit, std::vector<float>& xy) {
    std::vector<Point> points = sample_curve(r, 0.25 / fit.scale);
    double last_x = 0, last_y = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x, y;
        fit.to_pixel(points[i], x, y);
        if (i > 0 && i + 1 < points.size() && std::hypot(x - last_x, y - last_y) < 0.1) continue;
        xy.push_back(static_cast<float>(x));
        xy.push_back(static_cast<float>(y));
        last_x = x;
        last_y = y;
    }
}

// Table-driven CRC-32 of PNG chunks (the polynomial of ISO 3309).
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t n, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    if (table[1] == 0) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Passes cairo's PNG on to the output with a pHYs chunk after the header chunk: the signature (8
// bytes) and IHDR (25 bytes) come first in every PNG.
struct PngStream {
    std::FILE* out;
    std::uint32_t pixels_per_metre;
    std::size_t seen = 0;
    int error = 0;  // the first write error met

    void put(const std::uint8_t* data, std::size_t n) {
        errno = 0;
        if (error == 0 && std::fwrite(data, 1, n, out) != n) error = errno != 0 ? errno : EIO;
    }
    void physical_size() {
        std::uint8_t chunk[21] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
        for (int axis = 0; axis < 2; ++axis) {
            for (int i = 0; i < 4; ++i) {
                chunk[8 + 4 * axis + i] =
                    static_cast<std::uint8_t>(pixels_per_metre >> (24 - 8 * i));
            }
        }
        chunk[16] = 1;  // the unit is the metre
        std::uint32_t crc = crc32(chunk + 4, 13);
        for (int i = 0; i < 4; ++i) chunk[17 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        put(chunk, sizeof chunk);
    }
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* s = static_cast<PngStream*>(closure);
        constexpr std::size_t head = 33;
        std::size_t n = length;
        if (s->seen < head && s->seen + n >= head) {
            std::size_t first = head - s->seen;
            s->put(data, first);
            if (s->pixels_per_metre > 0) s->physical_size();
            s->put(data + first, n - first);
        } else {
            s->put(data, n);
        }
        s->seen += n;
        return s->error != 0 ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
    }
};

// The curve number of a curve record. The curves are numbered in file order, so curve c is record
// c or one after it, and most records of a drawing are curves: the search looks back from the
// record's own number, each step twice as far, and then halves the range it found.
std::size_t curve_of(const Outline& o, std::size_t record) {
    const auto& curves = o.curves;
    std::size_t hi = std::min(record, curves.size() - 1);
    if (curves[hi].record == record) return hi;
    std::size_t lo = hi, step = 1;
    while (lo > 0 && curves[lo].record > record) {
        hi = lo;
        lo = lo > step ? lo - step : 0;
        step *= 2;
    }
    // curves[lo].record <= record < curves[hi].record, or the record is curve lo.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (curves[mid].record <= record ? lo : hi) = mid;
    }
    return lo;
}

// Fills the closed chains together, so that a hole in a gear stays open. The chains and their
// pieces are all this needs of the outline: the rest is let go before the file is read again.
void fill_closed(cairo_t* cr, RecordPasses& passes, Survey& s, const Fit& fit, double line_width) {
    // The pieces by curve number rather than record number, as the per-curve arrays that map
    // one to the other go with the rest of the outline.
    const std::vector<Chain> chains = std::move(s.outline.chains);
    std::vector<ChainPiece> pieces = std::move(s.outline.pieces);
    for (ChainPiece& piece : pieces) {
        piece.record = static_cast<std::uint32_t>(curve_of(s.outline, piece.record));
    }
    const std::size_t curve_count = s.outline.curve_count;
    const std::uint8_t color = pieces.empty() ? 0 : s.outline.curves[pieces[0].record].color;
    s.outline = Outline{};

    // The pixel points of curve c are xy[2 first[c]] up to xy[2 first[c + 1]].
    std::vector<float> xy;
    std::vector<std::uint32_t> first(curve_count + 1, 0);
    // The points of a run of curves are worked out on worker threads, and gathered here in
    // file order.
    struct Points {
        std::vector<float> xy;
        std::vector<std::uint32_t> ends;  // where each curve's points end in xy, in floats
    };
    std::size_t given = 0, read = 0;
    InOrder<Record, Points> points(
        [&fit](const Record* records, std::size_t count, Points& p) {
            p.xy.clear();
            p.ends.clear();
            for (std::size_t k = 0; k < count; ++k) {
                pixel_points(records[k], fit, p.xy);
                p.ends.push_back(static_cast<std::uint32_t>(p.xy.size()));
            }
        },
        [&](Points& p) {
            const std::size_t start = xy.size() / 2;
            xy.insert(xy.end(), p.xy.begin(), p.xy.end());
            for (const std::uint32_t end : p.ends) {
                first[++read] = static_cast<std::uint32_t>(start + end / 2);
            }
        },
        1024);
    passes.read([&](std::size_t, const Record& r) {
        if (!is_curve(r)) return;
        if (given >= curve_count) {
            throw FormatError(r.offset, "the file changed while it was read");
        }
        ++given;
        points.add() = r;
    });
    points.finish();
    if (read != curve_count) throw FormatError(0, "the file changed while it was read");

    // Traces the chains, with points closer than a quarter of a pixel to the last one drawn
    // left out: they add nothing to the picture (a large gear's teeth may be far smaller than a
    // pixel). For the outline, the path is stroked every so many points, as strokes with round
    // caps and joins that meet end to end cover what one stroke would; the stroker's memory
    // grows with the length of the path it is given.
    constexpr std::size_t stroke_batch = 4096;
    auto trace = [&](bool stroking) {
        std::size_t batch = 0;
        for (const Chain& chain : chains) {
            bool first_point = true;
            float first_x = 0, first_y = 0, last_x = 0, last_y = 0;
            for (std::size_t p = chain.first; p < chain.first + chain.count; ++p) {
                const ChainPiece& piece = pieces[p];
                const std::size_t c = piece.record;  // the curve number, as above
                std::size_t n = first[c + 1] - first[c];
                for (std::size_t k = 0; k < n; ++k) {
                    std::size_t i = first[c] + (piece.reversed ? n - 1 - k : k);
                    float x = xy[2 * i], y = xy[2 * i + 1];
                    if (first_point) {
                        cairo_move_to(cr, x, y);
                        first_point = false;
                        first_x = x;
                        first_y = y;
                    } else if (std::hypot(x - last_x, y - last_y) >= 0.25f) {
                        cairo_line_to(cr, x, y);
                        if (stroking && ++batch == stroke_batch) {
                            cairo_stroke(cr);
                            cairo_move_to(cr, x, y);
                            batch = 0;
                        }
                    } else {
                        continue;
                    }
                    last_x = x;
                    last_y = y;
                }
            }
            if (stroking) {
                cairo_line_to(cr, first_x, first_y);
            } else {
                cairo_close_path(cr);
            }
        }
    };
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    trace(false);
    set_color(cr, color, 1.0);
    cairo_fill(cr);
    if (is_white(color)) {
        cairo_set_source_rgb(cr, 0, 0, 0);
    } else {
        set_color(cr, color, 0.5);
    }
    cairo_set_line_width(cr, line_width);
    trace(true);
    cairo_stroke(cr);
}

// Strokes each piece in its colour, as the file is read; pieces of one colour that follow each
// other are stroked together.
void stroke_open(cairo_t* cr, RecordPasses& passes, const Survey& s, const Fit& fit,
                 double line_width) {
    const Outline& o = s.outline;
    std::optional<std::uint8_t> pending;
    std::size_t pieces = 0;
    auto stroke = [&] {
        if (!pending) return;
        if (is_white(*pending)) {
            cairo_set_source_rgb(cr, 0, 0, 0);
        } else {
            set_color(cr, *pending, 1.0);
        }
        cairo_set_line_width(cr, line_width);
        cairo_stroke(cr);
        pending.reset();
        pieces = 0;
    };
    std::vector<float> xy;
    CurveCursor cursor(o);
    passes.read([&](std::size_t index, const Record& r) {
        if (!is_curve(r)) return;
        cursor.take(index, r);
        if (pending && (*pending != r.color || pieces >= 4096)) stroke();
        xy.clear();
        pixel_points(r, fit, xy);
        for (std::size_t i = 0; i < xy.size() / 2; ++i) {
            if (i == 0) {
                cairo_move_to(cr, xy[0], xy[1]);
            } else {
                cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
            }
        }
        pending = r.color;
        ++pieces;
    });
    cursor.finish();
    stroke();
}

}  // namespace

std::string write_png(RecordPasses& passes, Survey& s, int size, Units units, std::FILE* out) {
    if (size < 16 || size > 16384) return "picture size must be 16 to 16384 pixels";
    Box box = s.box.empty() ? Box{-1, -1, 1, 1} : s.box;
    double w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (!std::isfinite(w) || !std::isfinite(h)) throw TooLarge();
    check_drawable(s);
    double extent = std::max({w, h, 1e-300});
    Fit fit;
    // A margin of 5% on every side.
    fit.scale = 0.9 * size / extent;
    fit.width =
        std::max(16, static_cast<int>(std::lround(size * std::max(w, 0.1 * extent) / extent)));
    fit.height =
        std::max(16, static_cast<int>(std::lround(size * std::max(h, 0.1 * extent) / extent)));
    fit.cx = 0.5 * (box.x0 + box.x1);
    fit.cy = 0.5 * (box.y0 + box.y1);

    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, fit.width, fit.height),
        cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return "cannot make a picture of that size";
    }
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()),
                                                         cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double line_width = std::max(1.0, size / 400.0);
    if (s.outline.closed()) {
        fill_closed(cr, passes, s, fit, line_width);
    } else {
        stroke_open(cr, passes, s, fit, line_width);
    }
    cairo_surface_flush(surface.get());

    // Pixels per metre: pixels per drawing unit over the unit's length in metres.
    double per_metre = std::round(fit.scale / metres_per_unit(units));
    PngStream stream{out, per_metre >= 1 && per_metre < 4294967295.0
                              ? static_cast<std::uint32_t>(per_metre)
                              : 0u};
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface.get(), PngStream::write, &stream);
    if (stream.error != 0) return std::strerror(stream.error);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return {};
}

}  // namespace dsn
