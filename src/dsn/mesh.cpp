// The mesh analysis. Frames: each gear's outline is read in its own frame (its centre at the
// origin). In the world frame the pinion's centre is the origin and the gear's centre is
// (D, 0). The free play is measured in the mesh frame: origin at the gear's centre, +x towards
// the pinion's centre, so that the mesh lies about polar angle 0 and turning the gear by psi
// shifts every gear point's polar angle by psi.
//
// Method: about the gear's centre, turning the gear moves each of its points along a circle;
// the first contact when it turns counter-clockwise is the least angle, over all radii, from a
// boundary of gear material (material on its clockwise side) to a boundary of pinion material
// (material on its counter-clockwise side) along the circle of that radius. Both outlines are
// flattened into polylines to find, for every pair of such boundaries, the radius where they
// come closest; the best candidates are then refined on the exact curves (line, arc, Hermite
// cubic): the crossing of a curve with the circle is solved by Newton's method inside the bracket
// of two polyline points, and the radius of least angle by golden-section search. The flattening
// only chooses where to look; the figures come from the exact curves.
#include "dsn/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <span>
#include <system_error>
#include <thread>
#if __has_include(<malloc.h>)
#include <malloc.h>  // malloc_trim
#endif

#include "dsn/base_circle.hpp"
#include "dsn/curves.hpp"
#include "dsn/mesh_internal.hpp"
#include "dsn/outline.hpp"
#include "dsn/parallel.hpp"
#include "dsn/part_kind.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

Drawing read_gear(const std::string& path) {
    const std::string too_large = "too large to mesh: mesh reads design files of up to " +
                                  std::to_string(max_mesh_file_bytes >> 20) + " MiB";
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(),
                                "cannot open " + path);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
    FileSource source(in, path);
    // The header first, so that what is no design file is told so, whatever its size.
    RecordReader reader(source);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) > max_mesh_file_bytes && !error) {
        throw MeshError(too_large);
    }
    Drawing d;
    d.header = reader.header();
    Record r;
    // A pipe or a device has no size to look at first: it is read until it has given too much.
    while (reader.next(r)) {
        if (r.offset >= max_mesh_file_bytes) throw MeshError(too_large);
        d.records.push_back(r);
    }
    return d;
}

MeshInput read_mesh_input(const std::string& path) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error) && !error;
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error || size < streamed_file_bytes || size > max_mesh_file_bytes) {
        return MeshInput{read_gear(path), nullptr};
    }
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (in) {
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
            FileSource source(in, path);
            RecordReader reader(source);
            std::optional<mesh_detail::Shape> shape =
                mesh_detail::prepare_shape_as_read(reader, size);
            if (shape) {
                MeshInput input;
                input.drawing.header = reader.header();
                input.shape = std::make_shared<const mesh_detail::Shape>(std::move(*shape));
                return input;
            }
        }
    }
    return MeshInput{read_gear(path), nullptr};
}

namespace mesh_detail {

namespace {

using std::numbers::pi;

// The chord error of the flattening, relative to the outside radius. It only decides which
// candidates are refined; a part in a million keeps a tooth at a few hundred points.
constexpr double flattening = 1e-6;

double wrap_pi(double a) {
    a = std::fmod(a, 2 * pi);
    if (a > pi) a -= 2 * pi;
    if (a <= -pi) a += 2 * pi;
    return a;
}

Point rotate(const Point& p, double a) {
    double c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y, 0};
}

}  // namespace

Piece Piece::of_line(const Point& a, const Point& b) {
    Piece piece;
    piece.kind = Kind::line;
    piece.line = {a.x, a.y, b.x, b.y};
    return piece;
}

Piece Piece::of_arc(const Point& centre, double radius, double start, double sweep) {
    Piece piece;
    piece.kind = Kind::arc;
    piece.arc = {centre.x, centre.y, radius, start, sweep};
    return piece;
}

Piece Piece::of_cubic(const Bezier& b) {
    Piece piece;
    piece.kind = Kind::cubic;
    piece.cubic = {{b.p0.x, b.p1.x, b.p2.x, b.p3.x},
                   {b.p0.y, b.p1.y, b.p2.y, b.p3.y},
                   std::max(length(b.p0 - 2.0 * b.p1 + b.p2), length(b.p1 - 2.0 * b.p2 + b.p3))};
    return piece;
}

Point Piece::at(double t) const {
    switch (kind) {
        case Kind::line:
            return {line.ax + t * (line.bx - line.ax), line.ay + t * (line.by - line.ay), 0};
        case Kind::arc: {
            double angle = arc.start + arc.sweep * t;
            return {arc.cx + arc.radius * std::cos(angle), arc.cy + arc.radius * std::sin(angle),
                    0};
        }
        case Kind::cubic: {
            double u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            const double* x = cubic.x;
            const double* y = cubic.y;
            return {w0 * x[0] + w1 * x[1] + w2 * x[2] + w3 * x[3],
                    w0 * y[0] + w1 * y[1] + w2 * y[2] + w3 * y[3], 0};
        }
    }
    return {};
}

Point Piece::derivative(double t) const {
    switch (kind) {
        case Kind::line:
            return {line.bx - line.ax, line.by - line.ay, 0};
        case Kind::arc: {
            double angle = arc.start + arc.sweep * t;
            return {-arc.radius * arc.sweep * std::sin(angle),
                    arc.radius * arc.sweep * std::cos(angle), 0};
        }
        case Kind::cubic: {
            double u = 1 - t;
            const double w0 = 3 * u * u, w1 = 6 * u * t, w2 = 3 * t * t;
            const double* x = cubic.x;
            const double* y = cubic.y;
            return {w0 * (x[1] - x[0]) + w1 * (x[2] - x[1]) + w2 * (x[3] - x[2]),
                    w0 * (y[1] - y[0]) + w1 * (y[2] - y[1]) + w2 * (y[3] - y[2]), 0};
        }
    }
    return {};
}

// How many chords a piece is flattened into, so that they stay within `tolerance` of the curve.
int chord_count(const Piece& piece, double tolerance) {
    double n = 1;
    if (piece.kind == Piece::Kind::arc) {
        const double radius = piece.arc.radius;
        double step = radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : pi;
        n = std::ceil(std::fabs(piece.arc.sweep) / step);
    } else if (piece.kind == Piece::Kind::cubic) {
        // A polyline of n pieces strays at most max|B''| / (8 n^2) from a cubic, and
        // |B''| <= 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|).
        n = std::ceil(std::sqrt(6 * piece.cubic.bend / (8 * tolerance)));
    }
    // Clamped before it becomes an integer: a degenerate tolerance gives infinity or NaN.
    return n >= 2 ? static_cast<int>(std::min(n, 100000.0)) : 2;
}

// Points of a piece from t = 0 to t = 1 with chords within `tolerance` of the curve.
void flatten(const Piece& piece, int index, double tolerance, std::vector<Sample>& out) {
    const int n = chord_count(piece, tolerance);
    for (int i = 0; i <= n; ++i) {
        double t = double(i) / n;
        out.push_back(Sample{piece.at(t), index, t});
    }
}

// The exact pieces of a curve record, in its own direction: a line, an arc, or one cubic for
// each segment of a spline. Other records have none.
void record_pieces(const Record& r, std::vector<Piece>& out) {
    out.clear();
    if (const Line* l = std::get_if<Line>(&r.body)) {
        out.push_back(Piece::of_line(l->start, l->end));
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        std::optional<PlaneArc> p = plane_arc(*a);
        if (!p) throw MeshError("an arc that does not lie in the drawing plane");
        out.push_back(Piece::of_arc(p->center, p->radius, p->start, p->sweep));
    } else if (const Spline* sp = std::get_if<Spline>(&r.body)) {
        for (std::size_t k = 0; k < segment_count(*sp); ++k) {
            out.push_back(Piece::of_cubic(segment_bezier(*sp, k)));
        }
    }
}

namespace {

// How many pieces record_pieces makes of a record.
std::size_t pieces_in(const Record& r) {
    if (const Spline* sp = std::get_if<Spline>(&r.body)) return segment_count(*sp);
    return std::holds_alternative<Line>(r.body) || std::holds_alternative<Arc>(r.body) ? 1 : 0;
}

}  // namespace

double signed_area(const std::vector<Sample>& ring) {
    double area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& p = ring[i].p;
        const Point& q = ring[(i + 1) % ring.size()].p;
        area += p.x * q.y - q.x * p.y;
    }
    return area / 2;
}

namespace {

// A ring point's polar angle and radius: held for a rack's, a ring's or a small gear's shape,
// worked out when looked at for a large gear's, whose outline may hold millions of points.
double point_angle(const Shape& s, std::size_t i, const Sample& x) {
    return s.angle.empty() ? std::atan2(x.p.y, x.p.x) : s.angle[i];
}

double point_radius(const Shape& s, std::size_t i, const Sample& x) {
    return s.radius.empty() ? length(x.p) : s.radius[i];
}

// The angles each block of ring points spans, found by following the points round: a step
// between neighbours of more than a quarter turn, or a block that spans more than a half
// turn, leaves the block spanning every angle (looked into at every step), so that no point is
// ever passed over.
AngleSpan block_span(const Shape& s, std::size_t first) {
    const std::size_t last = std::min(s.point_count(), first + Shape::angle_block);
    double u = 0, lo = 0, hi = 0;
    bool bounded = true;
    double first_angle = 0, before = 0;
    s.visit(first, last, [&](std::size_t i, const Sample& x) {
        const double here = point_angle(s, i, x);
        if (i == first) {
            first_angle = before = here;
            return;
        }
        if (!bounded) return;
        const double step = wrap_pi(here - before);
        before = here;
        bounded = std::fabs(step) <= 0.5 * pi;
        u += step;
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    });
    bounded = bounded && hi - lo <= pi;
    // A billionth of a radian more than the angles' own rounding over a block could ever add
    // up to.
    return bounded ? AngleSpan{first_angle + 0.5 * (lo + hi), 0.5 * (hi - lo) + 1e-9}
                   : AngleSpan{0, pi};
}

void index_angles(Shape& s) {
    const std::size_t n = s.point_count();
    s.spans.clear();
    s.spans.reserve((n + Shape::angle_block - 1) / Shape::angle_block);
    for (std::size_t first = 0; first < n; first += Shape::angle_block) {
        s.spans.push_back(block_span(s, first));
    }
}

}  // namespace

namespace {

// Where the outline's segments cross the middle radius, rising and falling, in ring order.
struct Crossings {
    double middle = 0;
    std::vector<double> rises, falls;
    void add(const Point& p, double rp, const Point& q, double rq) {
        if ((rp < middle) == (rq < middle)) return;
        double f = (middle - rp) / (rq - rp);
        Point x = p + f * (q - p);
        (rp < middle ? rises : falls).push_back(std::atan2(x.y, x.x));
    }
    // Those of points first <= i < last, each to the next (point 0 after the last).
    void add_from(const Shape& s, std::size_t first, std::size_t last) {
        const std::size_t n = s.point_count();
        if (first >= last) return;
        Point p;
        double rp = 0;
        bool started = false;
        auto take = [&](std::size_t, const Sample& x) {
            const double rq = length(x.p);
            if (started) add(p, rp, x.p, rq);
            started = true;
            p = x.p;
            rp = rq;
        };
        s.visit(first, last, take);
        s.visit(last % n, last % n + 1, take);
    }
    double centre() const {
        if (rises.empty() || falls.empty()) throw MeshError("no teeth found on the outline");
        double rise = rises.front();
        double best_span = 4 * pi;
        for (double f : falls) {
            double span = f - rise;
            while (span <= 0) span += 2 * pi;
            best_span = std::min(best_span, span);
        }
        return rise + 0.5 * best_span;
    }
};

// A large gear's ring gone through once, shared among threads in stretches of whole blocks: the
// angles each block spans, and the centre of a tooth from the crossings gathered in ring order.
void index_angles_and_find_centre(Shape& s, double middle) {
    const std::size_t n = s.point_count(), block = Shape::angle_block;
    const std::size_t blocks = (n + block - 1) / block;
    s.spans.assign(blocks, AngleSpan{});
    const auto threads = static_cast<unsigned>(std::clamp<std::size_t>(
        std::thread::hardware_concurrency(), 1, std::max<std::size_t>(1, blocks / 256)));
    std::vector<Crossings> parts(threads, Crossings{middle, {}, {}});
    auto work = [&](unsigned t) {
        const std::size_t b0 = blocks * t / threads, b1 = blocks * (t + 1) / threads;
        for (std::size_t b = b0; b < b1; ++b) s.spans[b] = block_span(s, b * block);
        parts[t].add_from(s, b0 * block, std::min(n, b1 * block));
    };
    run_on_threads(threads, work);
    Crossings all{middle, {}, {}};
    for (const Crossings& part : parts) {
        all.rises.insert(all.rises.end(), part.rises.begin(), part.rises.end());
        all.falls.insert(all.falls.end(), part.falls.begin(), part.falls.end());
    }
    s.tooth_centre = all.centre();
}

}  // namespace

// The polar angle of a tooth's centre line (of a space's, for a ring run counter-clockwise):
// halfway between where the outline rises through the middle radius and where it next falls.
double centre_between_rise_and_fall(const std::vector<Sample>& ring, double middle) {
    Crossings c{middle, {}, {}};
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = ring[i].p;
        const Point& q = ring[(i + 1) % n].p;
        c.add(p, length(p), q, length(q));
    }
    return c.centre();
}

double centre_between_rise_and_fall(const Shape& shape, double middle) {
    Crossings c{middle, {}, {}};
    c.add_from(shape, 0, shape.point_count());
    return c.centre();
}

namespace {

// The largest closed chain, the gear's outside, flattened into held points with their polar
// angles and radii.
// `pieces_of(record)` gives the first and the number of a chain piece's pieces in s.pieces,
// called for each in chain order.
template <class Pieces>
void flatten_whole(Shape& s, const std::vector<Chain>& chains,
                   const std::vector<ChainPiece>& chain_pieces, Pieces pieces_of) {
    std::vector<Sample> best;
    double best_area = 0;
    std::vector<Sample> part;
    for (const Chain& chain : chains) {
        if (!chain.closed) continue;
        std::vector<Sample> ring;
        for (const ChainPiece& cp :
             std::span<const ChainPiece>(chain_pieces).subspan(chain.first, chain.count)) {
            // A reversed record is run from its last segment's end.
            const auto [first, count] = pieces_of(cp.record);
            part.clear();
            for (std::uint32_t k = first; k < first + count; ++k) {
                flatten(s.pieces[k], static_cast<int>(k), s.tolerance, part);
            }
            if (cp.reversed) std::reverse(part.begin(), part.end());
            ring.insert(ring.end(), part.begin(), part.end());
        }
        double area = signed_area(ring);
        if (std::fabs(area) > std::fabs(best_area)) {
            best_area = area;
            best = std::move(ring);
        }
    }
    if (best.empty()) throw MeshError("the outline is not closed: mesh needs a whole gear");
    // Counter-clockwise, so that the material lies on the left of the direction of travel.
    if (best_area < 0) std::reverse(best.begin(), best.end());
    s.ring = std::move(best);
    s.angle.reserve(s.ring.size());
    s.radius.reserve(s.ring.size());
    for (const Sample& x : s.ring) {
        s.angle.push_back(std::atan2(x.p.y, x.p.x));
        s.radius.push_back(length(x.p));
    }
}

// The signed area of a ring of pieces, summed over its points in the order the flattening makes
// them. The terms of a long ring are worked out by threads, each for a stretch of its pieces, and
// then summed in that order, so that the sum is the same to the last bit.
double ring_area(const PieceStore& pieces, const std::vector<Shape::RingPiece>& ring) {
    auto chords_of = [](const Shape::RingPiece& rp) {
        return rp.chords < 0 ? -rp.chords : rp.chords;
    };
    auto point = [&](const Shape::RingPiece& rp, const Piece& piece, int k) {
        const int n = chords_of(rp);
        return piece.at(double(rp.chords < 0 ? n - k : k) / n);
    };
    auto term = [](const Point& p, const Point& q) { return p.x * q.y - q.x * p.y; };
    const std::size_t e_count = ring.size();
    if (e_count == 0) return 0;
    const auto threads = static_cast<unsigned>(
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, e_count / 4096));
    if (threads < 2) {
        double area = 0;
        Point first, p;
        bool started = false;
        for (const Shape::RingPiece& rp : ring) {
            const Piece piece = pieces[rp.piece];
            for (int k = 0; k <= chords_of(rp); ++k) {
                const Point q = point(rp, piece, k);
                if (started) {
                    area += term(p, q);
                } else {
                    first = q;
                    started = true;
                }
                p = q;
            }
        }
        return (area + term(p, first)) / 2;
    }
    // Term i joins point i to the next, the last to the first.
    std::vector<std::size_t> at(e_count + 1, 0);
    for (std::size_t e = 0; e < e_count; ++e) at[e + 1] = at[e] + chords_of(ring[e]) + 1;
    std::vector<double> terms(at.back());
    auto work = [&](unsigned t) {
        const std::size_t e0 = e_count * t / threads, e1 = e_count * (t + 1) / threads;
        std::size_t i = at[e0];
        Point p;
        bool started = false;
        for (std::size_t e = e0; e < e1; ++e) {
            const Piece piece = pieces[ring[e].piece];
            for (int k = 0; k <= chords_of(ring[e]); ++k) {
                const Point q = point(ring[e], piece, k);
                if (started) terms[i++] = term(p, q);
                started = true;
                p = q;
            }
        }
        const Shape::RingPiece& next = ring[e1 % e_count];
        terms[i] = term(p, point(next, pieces[next.piece], 0));
    };
    run_on_threads(threads, work);
    double area = 0;
    for (std::size_t i = 0; i + 1 < terms.size(); ++i) area += terms[i];
    return (area + terms.back()) / 2;
}

// The same ring as its pieces in ring order, its points left to be worked out where they are
// looked at: a step of a large gear looks at a few of its teeth.
template <class Pieces>
void flatten_when_looked_at(Shape& s, const std::vector<Chain>& chains,
                            const std::vector<ChainPiece>& chain_pieces, Pieces pieces_of,
                            const std::vector<std::int32_t>& chords) {
    std::vector<Shape::RingPiece> best;
    double best_area = 0;
    std::size_t next_chord = 0;
    for (const Chain& chain : chains) {
        if (!chain.closed) continue;
        std::vector<Shape::RingPiece> ring;
        for (const ChainPiece& cp :
             std::span<const ChainPiece>(chain_pieces).subspan(chain.first, chain.count)) {
            // A reversed record is run from its last segment's end.
            const auto [first, count] = pieces_of(cp.record);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint32_t j = cp.reversed ? count - 1 - k : k;
                const std::int32_t n = chords[next_chord + j];
                ring.push_back({first + j, cp.reversed ? -n : n});
            }
            next_chord += count;
        }
        const double area = ring_area(s.pieces, ring);
        if (std::fabs(area) > std::fabs(best_area)) {
            best_area = area;
            best = std::move(ring);
        }
    }
    if (best.empty()) throw MeshError("the outline is not closed: mesh needs a whole gear");
    // Counter-clockwise, so that the material lies on the left of the direction of travel: run
    // backwards, the pieces come in the opposite order, each from its other end.
    if (best_area < 0) {
        std::reverse(best.begin(), best.end());
        for (Shape::RingPiece& rp : best) rp.chords = -rp.chords;
    }
    s.ring_first.clear();
    s.ring_first.reserve(best.size() + 1);
    std::uint32_t at = 0;
    for (const Shape::RingPiece& rp : best) {
        s.ring_first.push_back(at);
        at += static_cast<std::uint32_t>(rp.chords < 0 ? -rp.chords : rp.chords) + 1;
    }
    s.ring_first.push_back(at);
    s.ring_pieces = std::move(best);
}

// The ring of a gear whose pieces are made, chains in hand: flattened whole or left to be worked
// out where it is looked at, and its tooth's centre line and angle index.
template <class Pieces>
void finish_shape(Shape& s, const std::vector<Chain>& chains,
                  const std::vector<ChainPiece>& chain_pieces,
                  const std::vector<std::int32_t>& chords, bool unheld, Pieces pieces_of) {
#if defined(__GLIBC__)
    // What the analysis held goes back to the system, where the points are about to be made.
    malloc_trim(0);
#endif
    if (unheld) {
        flatten_when_looked_at(s, chains, chain_pieces, pieces_of, chords);
    } else {
        flatten_whole(s, chains, chain_pieces, pieces_of);
    }
    // A tooth's centre: halfway between where the outline rises through the middle radius and
    // where it falls back through it, going round counter-clockwise.
    const double middle = 0.5 * (s.info.outside_radius + s.info.root_radius);
    if (s.ring_first.empty()) {
        s.tooth_centre = centre_between_rise_and_fall(s.ring, middle);
        index_angles(s);
    } else {
        index_angles_and_find_centre(s, middle);
    }
}

}  // namespace

Shape prepare_shape(const Drawing& d, std::size_t held_points) {
    // Racks and rings have shapes of their own (mesh_kinds.cpp).
    switch (mate_kind(d)) {
        case MateKind::rack:
            return prepare_rack_shape(d);
        case MateKind::internal:
            return prepare_ring_shape(d);
        case MateKind::external:
            break;
    }
    Outline o = analyse_outline(d);
    if (!o.closed()) throw MeshError("the outline is not closed: mesh needs a whole gear");
    std::optional<double> base = involute_base_radius(d);
    if (!base || !(*base > 0)) {
        throw MeshError("no involute flanks (splines) to find the base circle from");
    }
    Shape s;
    s.info.tooth_count = o.tooth_count;
    s.info.base_radius = *base;
    s.info.outside_radius = o.largest_radius;
    s.info.root_radius = o.smallest_radius;
    if (o.tooth_count < 1) throw MeshError("no teeth found on the outline");
    s.info.involute_tip_radius = 0;
    for (const Record& r : d.records) {
        if (std::holds_alternative<Spline>(r.body)) {
            s.info.involute_tip_radius =
                std::max(s.info.involute_tip_radius, radius_range(r).largest);
        }
    }
    const double tolerance = flattening * o.largest_radius;
    s.tolerance = tolerance;

    // The exact pieces, each segment of a spline one of its own, are made once, in the order the
    // chains run; the points of all closed chains are counted before any is made, so that a
    // drawing of many large or wildly bent pieces is refused before it takes the memory.
    std::size_t piece_count = 0;
    for (const Chain& chain : o.chains) {
        if (!chain.closed) continue;
        for (const ChainPiece& cp : o.pieces_of(chain)) {
            piece_count += pieces_in(d.records[cp.record]);
        }
    }
    s.pieces.reserve(piece_count);
    std::vector<Piece> parts;
    std::vector<std::int32_t> chords;
    chords.reserve(piece_count);
    std::vector<std::uint32_t> chain_first;  // the number of each chain piece's first piece
    std::size_t points = 0;
    for (const Chain& chain : o.chains) {
        if (!chain.closed) continue;
        for (const ChainPiece& cp : o.pieces_of(chain)) {
            record_pieces(d.records[cp.record], parts);
            chain_first.push_back(0);
            for (const Piece& piece : parts) {
                chords.push_back(chord_count(piece, tolerance));
                points += static_cast<std::size_t>(chords.back()) + 1;
                const std::uint32_t number = s.pieces.push_back(piece);
                if (&piece == &parts.front()) chain_first.back() = number;
            }
            if (points > max_mesh_points) {
                throw MeshError("the outline is too detailed to mesh: it flattens into more than " +
                                std::to_string(max_mesh_points) + " points");
            }
        }
    }

    // Only the chains are needed from here on: the rest of the analysis is let go before the
    // outline is flattened.
    std::vector<Chain> chains = std::move(o.chains);
    std::vector<ChainPiece> chain_pieces = std::move(o.pieces);
    o = Outline{};
    // The pieces were made in chain order, those of a record one after another.
    finish_shape(s, chains, chain_pieces, chords, points > held_points,
                 [&, at = std::size_t{0}](std::uint32_t record) mutable {
                     const auto count = static_cast<std::uint32_t>(pieces_in(d.records[record]));
                     return std::pair{chain_first[at++], count};
                 });
    return s;
}

namespace {

// Reads the records on a thread of its own and hands each, in file order, to `joined(i, r)` on
// this thread and to `taken(i, r)` on another, a batch of records at a time. Whatever the two
// throw, and a record at or beyond the most a mesh reads, leave `usual` false and end the
// reading; what the reader throws is thrown here, once all three have stopped.
constexpr std::size_t batch_records = 2048, batch_count = 8;

template <class Joined, class Taken>
void read_in_three(RecordReader& reader, bool& usual, Joined joined, Taken taken) {
    struct Batch {
        std::vector<Record> records = std::vector<Record>(batch_records);
        std::size_t count = 0;
        bool last = false;
    };
    std::vector<Batch> ring(batch_count);
    std::mutex m;
    std::condition_variable changed;
    std::size_t filled = 0, joined_batches = 0, taken_batches = 0;
    bool stop = false;
    std::exception_ptr read_error;
    auto give_up = [&] {
        std::lock_guard lock(m);
        usual = false;
        stop = true;
        changed.notify_all();
    };
    // Each of the two users goes through the batches in turn, marking each done as it goes.
    auto use = [&](std::size_t& done, auto& user) {
        for (std::size_t b = 0;; ++b) {
            {
                std::unique_lock lock(m);
                changed.wait(lock, [&] { return stop || filled > b; });
                if (filled <= b) return;
            }
            const Batch& batch = ring[b % batch_count];
            try {
                for (std::size_t k = 0; k < batch.count; ++k) {
                    user(b * batch_records + k, batch.records[k]);
                }
            } catch (...) {
                give_up();
                return;
            }
            std::lock_guard lock(m);
            done = b + 1;
            changed.notify_all();
            if (batch.last) return;
        }
    };
    bool shared = true;
    {
        std::optional<std::jthread> reading, taking;
        try {
            taking.emplace([&] { use(taken_batches, taken); });
            reading.emplace([&] {
                for (std::size_t b = 0;; ++b) {
                    {
                        std::unique_lock lock(m);
                        changed.wait(lock, [&] {
                            return stop ||
                                   b < std::min(joined_batches, taken_batches) + batch_count;
                        });
                        if (stop) return;
                    }
                    Batch& batch = ring[b % batch_count];
                    batch.count = 0;
                    bool beyond = false;
                    try {
                        while (batch.count < batch_records &&
                               reader.next(batch.records[batch.count])) {
                            if (batch.records[batch.count].offset >= max_mesh_file_bytes) {
                                beyond = true;
                                break;
                            }
                            ++batch.count;
                        }
                    } catch (...) {
                        read_error = std::current_exception();
                    }
                    if (read_error || beyond) {
                        give_up();
                        return;
                    }
                    batch.last = batch.count < batch_records;
                    std::lock_guard lock(m);
                    filled = b + 1;
                    changed.notify_all();
                    if (batch.last) return;
                }
            });
        } catch (const std::system_error&) {
            // No room for another thread: those started stop before reading anything.
            std::lock_guard lock(m);
            shared = false;
            stop = true;
            changed.notify_all();
        }
        if (shared) use(joined_batches, joined);
    }
    if (read_error) std::rethrow_exception(read_error);
    if (shared) return;
    Record r;
    for (std::size_t i = 0; reader.next(r); ++i) {
        if (r.offset >= max_mesh_file_bytes) {
            usual = false;
            return;
        }
        try {
            joined(i, r);
            taken(i, r);
        } catch (...) {
            usual = false;
            return;
        }
    }
}

}  // namespace

std::optional<Shape> prepare_shape_as_read(RecordReader& reader, std::size_t size_hint,
                                           std::size_t held_points) {
    std::optional<PartSurvey> survey{std::in_place};
    OutlineBuilder builder;
    std::optional<double> base;
    double tip = 0;
    // The pieces of the curve records in file order, and each record's kind of piece (none
    // after the last): one piece, unless it is a spline of another number of segments
    // (`segments`, by record).
    PieceStore by_record;
    std::vector<Piece> parts;
    std::vector<std::uint8_t> kinds;
    constexpr std::uint8_t no_piece = 3;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;
    // Room for as many pieces and records as the file could hold (a spline's node takes 56
    // bytes, a record more), so that they are never moved: the pages not written to take no
    // memory.
    by_record.reserve(size_hint / 56 + 16);
    kinds.reserve(size_hint / 56 + 16);
    // What the reader throws is thrown as reading the file whole throws it; anything else sends
    // the file back to be read whole, so that it is refused or met as it always was.
    bool usual = true;
    auto take = [&](std::size_t i, const Record& r) {
        if (const Spline* sp = std::get_if<Spline>(&r.body)) {
            // A spline's radii, found once for the survey and for where the flanks end.
            const RadiusRange radii = radius_range(r);
            survey->add(r, radii);
            add_involute_base_radius(*sp, base);
            tip = std::max(tip, radii.largest);
        } else {
            survey->add(r);
        }
        record_pieces(r, parts);
        kinds.push_back(parts.empty() ? no_piece : static_cast<std::uint8_t>(parts.front().kind));
        for (const Piece& piece : parts) by_record.push_back(piece);
        if (parts.size() != 1) {
            segments.emplace_back(static_cast<std::uint32_t>(i),
                                  static_cast<std::uint32_t>(parts.size()));
        }
    };
    read_in_three(
        reader, usual, [&](std::size_t i, const Record& r) { builder.add(i, r); }, take);
    if (!usual) return std::nullopt;
    try {
        const PartFacts facts = survey->finish();
        // Let go before the outline is finished, where the memory peaks.
        survey.reset();
        std::vector<Piece>().swap(parts);
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        if (facts.rack || facts.ring) return std::nullopt;
        Outline o = builder.finish();
        if (!o.closed() || !base || !(*base > 0) || o.tooth_count < 1) return std::nullopt;
        Shape s;
        s.info.tooth_count = o.tooth_count;
        s.info.base_radius = *base;
        s.info.outside_radius = o.largest_radius;
        s.info.root_radius = o.smallest_radius;
        s.info.involute_tip_radius = tip;
        s.tolerance = flattening * o.largest_radius;
        std::vector<Chain> chains = std::move(o.chains);
        std::vector<ChainPiece> chain_pieces = std::move(o.pieces);
        o = Outline{};
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        auto count_of = [&](std::uint32_t record) {
            auto it = std::lower_bound(segments.begin(), segments.end(),
                                       std::pair{record, std::uint32_t{0}});
            return it != segments.end() && it->first == record ? it->second : std::uint32_t{1};
        };
        // Each record's first piece's number: its kind's pieces are numbered in file order.
        std::vector<std::uint32_t> first(kinds.size());
        std::uint32_t made[3] = {0, 0, 0};
        for (std::uint32_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == no_piece) continue;
            first[i] = made[kinds[i]] | std::uint32_t{kinds[i]} << PieceStore::kind_shift;
            made[kinds[i]] += count_of(i);
        }
        std::vector<std::uint8_t>().swap(kinds);
        auto pieces_of = [&](std::uint32_t record) {
            return std::pair{first[record], count_of(record)};
        };
        // The pieces keep their numbers in file order: a number only tells one from another.
        // The closed chains' pieces one after another, shared among threads in stretches: each
        // counts its stretch's pieces, then writes their chords where the stretch begins.
        std::vector<const ChainPiece*> in_ring;
        for (const Chain& chain : chains) {
            if (!chain.closed) continue;
            for (const ChainPiece& cp :
                 std::span<const ChainPiece>(chain_pieces).subspan(chain.first, chain.count)) {
                in_ring.push_back(&cp);
            }
        }
        const std::size_t cp_count = in_ring.size();
        const auto threads = static_cast<unsigned>(
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, cp_count / 16384 + 1));
        std::vector<std::size_t> starts(threads + 1, 0), stretch_points(threads, 0);
        run_on_threads(threads, [&](unsigned t) {
            std::size_t n = 0;
            for (std::size_t c = cp_count * t / threads; c < cp_count * (t + 1) / threads; ++c) {
                n += pieces_of(in_ring[c]->record).second;
            }
            starts[t + 1] = n;
        });
        for (unsigned t = 0; t < threads; ++t) starts[t + 1] += starts[t];
        std::vector<std::int32_t> chords(starts.back());
        run_on_threads(threads, [&](unsigned t) {
            std::size_t at = starts[t], n = 0;
            for (std::size_t c = cp_count * t / threads; c < cp_count * (t + 1) / threads; ++c) {
                const auto [from, count] = pieces_of(in_ring[c]->record);
                for (std::uint32_t k = from; k < from + count; ++k) {
                    chords[at] = chord_count(by_record[k], s.tolerance);
                    n += static_cast<std::size_t>(chords[at++]) + 1;
                }
            }
            stretch_points[t] = n;
        });
        std::vector<const ChainPiece*>().swap(in_ring);
        std::size_t points = 0;
        for (std::size_t n : stretch_points) points += n;
        if (points > max_mesh_points) return std::nullopt;
        s.pieces = std::move(by_record);
        finish_shape(s, chains, chain_pieces, chords, points > held_points, pieces_of);
        return s;
    } catch (...) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// One step: both outlines in the mesh frame, their boundaries split into runs of monotone
// radius, and the least angle between facing boundaries.

namespace {

struct Vertex {
    double rho, phi;
    int piece;
    double t;
};

// A run of the boundary along which the radius (about the gear's centre) only grows or only
// falls. `vertices` are in order of growing radius. `rising` when the radius grows along the
// counter-clockwise outline: the material lies on the counter-clockwise side of it.
struct Run {
    const Placement* placement = nullptr;
    std::vector<Vertex> vertices;
    bool rising = false;
    double rho_min = 0, rho_max = 0, phi_min = 0, phi_max = 0;
};

struct Candidate {
    const Run* from = nullptr;  // the boundary that moves towards
    const Run* to = nullptr;    // the boundary it meets
    double gap = 0, rho = 0;
};

}  // namespace

// A rack moves along the mesh frame's y; a ring turns about the mesh frame's origin, with the
// pinion's centre at (D, 0) and its teeth facing away from the ring's centre.
Point Placement::mesh_point(const Piece& piece, double t) const {
    Point p = piece.at(t);
    if (is_gear && kind == MateKind::rack) return {p.x, p.y + turn, 0};
    if (is_gear) return rotate(p, turn);
    Point w = rotate(p, turn);
    if (kind == MateKind::internal) return {centre_distance + w.x, w.y, 0};
    return {centre_distance - w.x, -w.y, 0};
}

Point Placement::mesh_derivative(const Piece& piece, double t) const {
    if (is_gear && kind == MateKind::rack) return piece.derivative(t);
    Point d = rotate(piece.derivative(t), turn);
    if (is_gear || kind == MateKind::internal) return d;
    return {-d.x, -d.y, 0};
}

namespace {

// The polar angle of the crossing of a run with the circle of radius rho, on the exact curve.
// Empty when rho lies outside the run.
std::optional<std::pair<double, Point>> exact_angle(const Run& run, double rho) {
    const std::vector<Vertex>& v = run.vertices;
    if (v.size() < 2 || rho < v.front().rho || rho > v.back().rho) return std::nullopt;
    std::size_t hi = static_cast<std::size_t>(
        std::upper_bound(v.begin(), v.end(), rho,
                         [](double r, const Vertex& x) { return r < x.rho; }) -
        v.begin());
    if (hi >= v.size()) hi = v.size() - 1;
    if (hi == 0) hi = 1;
    std::size_t lo = hi - 1;
    // A joint of two pieces is a segment of no length: use a neighbour in the same piece.
    auto same_piece = [&](std::size_t a) { return v[a].piece == v[a + 1].piece; };
    if (!same_piece(lo)) {
        if (lo > 0 && same_piece(lo - 1) && rho <= v[lo].rho) {
            --lo;
        } else if (lo + 2 < v.size() && same_piece(lo + 1)) {
            ++lo;
        } else {
            return std::nullopt;
        }
    }
    const Placement& pl = *run.placement;
    const Piece& piece = pl.shape->pieces[v[lo].piece];
    double ta = v[lo].t, tb = v[lo + 1].t;
    auto h = [&](double t) { return pl.rho(pl.mesh_point(piece, t)) - rho; };
    double ha = h(ta), hb = h(tb);
    double t;
    if (ha == 0) {
        t = ta;
    } else if (hb == 0) {
        t = tb;
    } else {
        // Newton's method kept inside the bracket, falling back on bisection.
        if ((ha > 0) == (hb > 0)) {
            t = std::fabs(ha) < std::fabs(hb) ? ta : tb;
        } else {
            double a = ta, b = tb, fa = ha;
            t = a + (b - a) * ha / (ha - hb);
            for (int i = 0; i < 60; ++i) {
                Point p = pl.mesh_point(piece, t);
                double r = pl.rho(p);
                double f = r - rho;
                if (f == 0) break;
                if ((f > 0) == (fa > 0)) {
                    a = t;
                    fa = f;
                } else {
                    b = t;
                }
                Point d = pl.mesh_derivative(piece, t);
                double slope = pl.linear() ? d.x : (p.x * d.x + p.y * d.y) / r;
                double next = slope != 0 ? t - f / slope : 0.5 * (a + b);
                double low = std::min(a, b), high = std::max(a, b);
                if (!(next > low && next < high)) next = 0.5 * (a + b);
                if (std::fabs(next - t) <= 1e-17 + 4e-16 * std::fabs(t)) {
                    t = next;
                    break;
                }
                t = next;
            }
        }
    }
    Point p = pl.mesh_point(piece, t);
    return std::make_pair(pl.phi(p), p);
}

// The polar angle of a run at rho on its polyline.
double polyline_angle(const Run& run, double rho) {
    const std::vector<Vertex>& v = run.vertices;
    std::size_t hi = static_cast<std::size_t>(
        std::lower_bound(v.begin(), v.end(), rho,
                         [](const Vertex& x, double r) { return x.rho < r; }) -
        v.begin());
    if (hi == 0) return v.front().phi;
    if (hi >= v.size()) return v.back().phi;
    const Vertex& a = v[hi - 1];
    const Vertex& b = v[hi];
    if (b.rho == a.rho) return a.phi;
    return a.phi + (b.phi - a.phi) * (rho - a.rho) / (b.rho - a.rho);
}

// The runs of one outline near the mesh.
void make_runs(const Placement& pl, const std::vector<bool>& near, const std::vector<Vertex>& all,
               std::vector<Run>& runs) {
    const std::size_t n = all.size();
    if (n < 2) return;
    // Start where the outline is away from the mesh, so that no run is cut by the start.
    std::size_t start = 0;
    while (start < n && near[start]) ++start;
    if (start == n) start = 0;
    const double flat = 1e-13 * pl.shape->info.outside_radius;
    Run run;
    int direction = 0;
    auto finish = [&]() {
        if (run.vertices.size() >= 2 && direction != 0) {
            run.rising = direction > 0;
            if (!run.rising) std::reverse(run.vertices.begin(), run.vertices.end());
            run.rho_min = run.vertices.front().rho;
            run.rho_max = run.vertices.back().rho;
            run.phi_min = run.phi_max = run.vertices.front().phi;
            for (const Vertex& x : run.vertices) {
                run.phi_min = std::min(run.phi_min, x.phi);
                run.phi_max = std::max(run.phi_max, x.phi);
            }
            run.placement = &pl;
            runs.push_back(std::move(run));
        }
        run = Run{};
        direction = 0;
    };
    for (std::size_t k = 0; k <= n; ++k) {
        std::size_t i = (start + k) % n;
        if (!near[i]) {
            finish();
            continue;
        }
        const Vertex& x = all[i];
        if (!run.vertices.empty()) {
            double step = x.rho - run.vertices.back().rho;
            int d = step > flat ? 1 : step < -flat ? -1 : 0;
            if (d != 0 && direction != 0 && d != direction) {
                Vertex last = run.vertices.back();
                finish();
                run.vertices.push_back(last);
            }
            if (d != 0) direction = d;
            // Keep the radius strictly monotone for the searches: a flat step joins the run
            // only when it is a joint of two pieces (no length).
            if (d == 0 && x.piece == run.vertices.back().piece) continue;
        }
        run.vertices.push_back(x);
    }
    finish();
}

// The points of an outline turned by `turn` that make_runs walks, in the order it walks them
// round the whole ring: from the first point that is not near the mesh, on round to it. Only the
// blocks of points that reach into the window (polar angles within `window` of the mesh line)
// are looked at; `place(i, sample, phi, vertex)` places point i, whose turned angle phi lies
// within the window, and tells whether it is near. Each stretch of points that are not near, a
// block left unlooked at among them, is one point that is not near: make_runs ends a run there,
// once or many times alike.
template <class Place>
void near_points(const Shape& shape, double turn, double window, std::vector<Vertex>& all,
                 std::vector<bool>& near, Place place) {
    constexpr std::uint32_t unlooked = 0xFFFFFFFFu;
    const std::size_t n = shape.point_count(), block = Shape::angle_block;
    const std::size_t blocks = (n + block - 1) / block;
    // A shape whose angles were not indexed has every block looked into.
    const bool indexed = shape.spans.size() == blocks;
    // The blocks looked into, each its slot in `vertex` and `is_near`.
    std::vector<std::uint32_t> slot(blocks, unlooked);
    std::vector<Vertex> vertex;
    std::vector<bool> is_near;
    for (std::size_t b = 0; b < blocks; ++b) {
        const AngleSpan span = indexed ? shape.spans[b] : AngleSpan{0, pi};
        if (span.half < pi && std::fabs(wrap_pi(span.centre + turn)) > window + span.half) {
            continue;
        }
        slot[b] = static_cast<std::uint32_t>(vertex.size() / block);
        vertex.resize(vertex.size() + block);
        is_near.resize(is_near.size() + block, false);
        shape.visit(b * block, std::min(n, (b + 1) * block), [&](std::size_t i, const Sample& x) {
            const double phi = wrap_pi(point_angle(shape, i, x) + turn);
            if (std::fabs(phi) > window) return;
            const std::size_t at = slot[b] * block + i % block;
            is_near[at] = place(i, x, phi, vertex[at]);
        });
    }
    auto at = [&](std::size_t i) { return slot[i / block] * block + i % block; };
    // Where the walk starts: the first point that is not near, else the first point. The first
    // point of a block not looked into is not near.
    std::size_t start = 0;
    while (start < n && slot[start / block] != unlooked && is_near[at(start)]) ++start;
    if (start == n) start = 0;
    all.clear();
    near.clear();
    for (std::size_t k = 0; k < n;) {
        const std::size_t i = (start + k) % n;
        if (slot[i / block] == unlooked) {
            if (near.empty() || near.back()) {
                all.push_back(Vertex{});
                near.push_back(false);
            }
            // On to the next block: a walk that starts in a block not looked into starts at
            // its first point, so it never has to stop within one.
            k += std::min((i / block + 1) * block, n) - i;
            continue;
        }
        const bool here = is_near[at(i)];
        if (here || near.empty() || near.back()) {
            all.push_back(vertex[at(i)]);
            near.push_back(here);
        }
        ++k;
    }
}

// Golden-section search for the least gap between two runs, in [lo, hi].
struct Refined {
    double gap = 0, rho = 0;
    Point point;  // on the pinion, mesh frame
};

std::optional<Refined> refine(const Candidate& c, double lo, double hi) {
    auto gap = [&](double rho, Point* where) -> std::optional<double> {
        auto a = exact_angle(*c.from, rho);
        auto b = exact_angle(*c.to, rho);
        if (!a || !b) return std::nullopt;
        if (where) *where = c.from->placement->is_gear ? b->second : a->second;
        const double difference = b->first - a->first;
        return c.from->placement->linear() ? difference : wrap_pi(difference);
    };
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    double a = lo, b = hi;
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    std::optional<double> f1 = gap(x1, nullptr), f2 = gap(x2, nullptr);
    for (int i = 0; i < 80 && b - a > 1e-15 * std::max(1.0, std::fabs(b)); ++i) {
        double v1 = f1.value_or(INFINITY), v2 = f2.value_or(INFINITY);
        if (v1 < v2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = gap(x1, nullptr);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = gap(x2, nullptr);
        }
    }
    Refined best{INFINITY, 0, {}};
    for (double rho : {lo, 0.5 * (a + b), hi}) {
        Point where;
        std::optional<double> v = gap(rho, &where);
        if (v && *v < best.gap) best = Refined{*v, rho, where};
    }
    if (!std::isfinite(best.gap)) return std::nullopt;
    return best;
}

// The least gap on one side: from the falling runs of `movers` to the rising runs of `targets`.
std::optional<SideResult> least_gap(const std::vector<Run>& movers, const std::vector<Run>& targets,
                                    double window, double slack) {
    std::vector<Candidate> candidates;
    for (const Run& x : movers) {
        if (x.rising) continue;
        for (const Run& y : targets) {
            if (!y.rising) continue;
            double lo = std::max(x.rho_min, y.rho_min), hi = std::min(x.rho_max, y.rho_max);
            if (!(lo <= hi)) continue;
            if (y.phi_max - x.phi_min < -window) continue;
            Candidate best{&x, &y, INFINITY, 0};
            auto take = [&](double rho, double phi_x, double phi_y) {
                double g = phi_y - phi_x;
                if (g < -window) return;
                if (g < best.gap) {
                    best.gap = g;
                    best.rho = rho;
                }
            };
            for (const Vertex& v : x.vertices) {
                if (v.rho >= lo && v.rho <= hi) take(v.rho, v.phi, polyline_angle(y, v.rho));
            }
            for (const Vertex& v : y.vertices) {
                if (v.rho >= lo && v.rho <= hi) take(v.rho, polyline_angle(x, v.rho), v.phi);
            }
            if (std::isfinite(best.gap)) candidates.push_back(best);
        }
    }
    if (candidates.empty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.gap < b.gap; });
    // An overlap is real only when no other boundary of either gear lies between the two at
    // that radius: else the two boundaries belong to teeth that do not face each other.
    auto facing = [&](const Candidate& c, double rho, double gap) {
        if (gap >= -slack) return true;
        double phi_from = polyline_angle(*c.from, rho), phi_to = polyline_angle(*c.to, rho);
        for (const std::vector<Run>* list : {&movers, &targets}) {
            for (const Run& run : *list) {
                if (&run == c.from || &run == c.to) continue;
                if (rho < run.rho_min || rho > run.rho_max) continue;
                double phi = polyline_angle(run, rho);
                if (phi > phi_to + slack && phi < phi_from - slack) return false;
            }
        }
        return true;
    };
    std::optional<SideResult> result;
    std::optional<double> reference;
    int refined = 0;
    for (const Candidate& c : candidates) {
        if (reference && c.gap > *reference + slack) break;
        if (refined >= 12) break;
        if (!facing(c, c.rho, c.gap)) continue;
        ++refined;
        double lo = std::max(c.from->rho_min, c.to->rho_min);
        double hi = std::min(c.from->rho_max, c.to->rho_max);
        // A bracket of a few polyline steps either side of the polyline's best radius, moved
        // on while the exact minimum sits on its edge.
        double reach = 0;
        for (const Run* r : {c.from, c.to}) {
            const std::vector<Vertex>& v = r->vertices;
            auto it = std::lower_bound(v.begin(), v.end(), c.rho,
                                       [](const Vertex& x, double rho) { return x.rho < rho; });
            std::size_t i = static_cast<std::size_t>(it - v.begin());
            std::size_t i0 = i >= 3 ? i - 3 : 0, i1 = std::min(v.size() - 1, i + 3);
            reach = std::max(reach, v[i1].rho - v[i0].rho);
        }
        double centre = c.rho;
        std::optional<Refined> r;
        for (int attempt = 0; attempt < 6; ++attempt) {
            double a = std::max(lo, centre - reach), b = std::min(hi, centre + reach);
            r = refine(c, a, b);
            if (!r) break;
            double edge = 1e-3 * (b - a);
            if (r->rho - a < edge && a > lo) {
                centre = a;
            } else if (b - r->rho < edge && b < hi) {
                centre = b;
            } else {
                break;
            }
        }
        if (!r || !facing(c, r->rho, r->gap)) continue;
        if (!reference) reference = c.gap;
        if (!result || r->gap < result->gap) {
            result = SideResult{r->gap, r->rho, r->point};
        }
    }
    return result;
}

}  // namespace

Pair::Pair(const Drawing& pinion_drawing, const Drawing& gear_drawing, double centre_distance)
    : Pair(pinion_drawing, gear_drawing) {
    place_at(centre_distance);
}

Pair::Pair(const Drawing& pinion_drawing, const Drawing& gear_drawing)
    : pinion_shape_(std::make_shared<const Shape>(prepare_shape(pinion_drawing))),
      gear_shape_(std::make_shared<const Shape>(prepare_shape(gear_drawing))),
      pinion(*pinion_shape_),
      gear(*gear_shape_) {
    take_kind();
}

Pair::Pair(std::shared_ptr<const Shape> pinion_made, std::shared_ptr<const Shape> gear_made)
    : pinion_shape_(std::move(pinion_made)),
      gear_shape_(std::move(gear_made)),
      pinion(*pinion_shape_),
      gear(*gear_shape_) {
    take_kind();
}

void Pair::take_kind() {
    if (pinion.kind != MateKind::external) {
        throw MeshError(
            "the pinion must be an external gear: a rack or an internal gear goes second");
    }
    kind = gear.kind;
}

void Pair::place_at(double centre_distance) {
    distance = centre_distance;
    if (kind != MateKind::external) {
        set_up_mate();
        return;
    }
    const MeshGear& p = pinion.info;
    const MeshGear& g = gear.info;
    gear_pitch = 2 * pi / g.tooth_count;
    if (!(distance > p.base_radius + g.base_radius)) {
        throw MeshError("the centre distance must exceed the sum of the base radii, " +
                            exact(p.base_radius + g.base_radius),
                        true);
    }
    if (!(distance < p.outside_radius + g.outside_radius)) {
        throw MeshError(
            "at this centre distance the outside circles do not meet (their radii add "
            "up to " +
                exact(p.outside_radius + g.outside_radius) + "): the gears do not touch",
            true);
    }
    pinion_start = -pinion.tooth_centre;
    // The angle about each centre within which the other gear's outside circle (and the margin
    // that the play needs) lies: the half-angle that circle subtends from here, or where the two
    // circles cross when that is wider.
    auto reach = [&](double own, double other) {
        if (!(other < distance)) return pi;
        double tangent = std::asin(other / distance);
        if (std::sqrt(distance * distance - other * other) <= own) return tangent;
        double c = (distance * distance + own * own - other * other) / (2 * distance * own);
        return std::acos(std::clamp(c, -1.0, 1.0));
    };
    const double margin_2 = pi * g.outside_radius / g.tooth_count;
    // A hundredth of a radian more, so that points just outside join the runs they end.
    pinion_window = std::min(pi, reach(p.outside_radius, g.outside_radius + margin_2) + 0.01);
    gear_window = std::min(pi, reach(g.outside_radius, p.outside_radius + margin_2) + 0.01);
    gear_start = pi - (gear.tooth_centre + pi / g.tooth_count);
}

double Pair::pinion_turn(double pinion_angle) const { return pinion_start + pinion_angle; }

double Pair::gear_turn(double pinion_angle) const {
    // A rack moves along its pitch line; a ring turns the same way as its pinion.
    if (kind == MateKind::rack) return gear_start - pinion_angle * rack_travel;
    const double turned = pinion_angle * pinion.info.tooth_count / gear.info.tooth_count;
    return kind == MateKind::internal ? gear_start + turned : gear_start - turned;
}

Point Pair::to_world(const Point& m) const {
    if (kind == MateKind::internal) return {m.x - distance, m.y, 0};
    return {distance - m.x, -m.y, 0};
}

StepResult Pair::step(double pinion_angle) const {
    Placement pp{&pinion, false, pinion_turn(pinion_angle), distance, kind};
    // The mesh frame is the gear's own frame turned by the gear's angle plus a half turn (a
    // ring's and a rack's without the half turn: the pinion lies on their side of the mesh).
    const double half_turn = kind == MateKind::external ? pi : 0;
    Placement gp{&gear, true, gear_turn(pinion_angle) + half_turn, distance, kind};
    const bool linear = kind == MateKind::rack;
    const double ra1 = pinion.info.outside_radius, ra2 = gear.info.outside_radius;
    // Half a circular pitch beyond the other gear's outside circle (inside a ring's tips):
    // room for the gear to turn through its play without a boundary that it meets being left
    // out.
    const double margin = linear ? 0.5 * gear_pitch : pi * ra2 / gear.info.tooth_count;

    std::vector<Vertex> pv, gv;
    std::vector<bool> pn, gn;
    const Point pinion_centre{distance, 0, 0};
    // Only points that can meet the other gear are placed: a cheap test on their own polar
    // angle first, against the angle about their centre that the other gear's reach subtends.
    if (kind == MateKind::external) {
        near_points(pinion, pp.turn, pinion_window, pv, pn,
                    [&](std::size_t, const Sample& s, double, Vertex& v) {
                        Point w = rotate(s.p, pp.turn);
                        Point m{distance - w.x, -w.y, 0};
                        double rho = std::sqrt(m.x * m.x + m.y * m.y);
                        v = Vertex{rho, std::atan2(m.y, m.x), s.piece, s.t};
                        return rho <= ra2 + margin;
                    });
        near_points(gear, gp.turn, gear_window, gv, gn,
                    [&](std::size_t i, const Sample& s, double phi, Vertex& v) {
                        double rho = point_radius(gear, i, s);
                        Point m{rho * std::cos(phi), rho * std::sin(phi), 0};
                        v = Vertex{rho, phi, s.piece, s.t};
                        return distance_to(m, pinion_centre) <= ra1 + margin;
                    });
    } else {
        // A rack or a ring: every point is placed (their shapes carry no angle index).
        pv.resize(pinion.point_count());
        pn.resize(pinion.point_count());
        gv.resize(gear.ring.size());
        gn.resize(gear.ring.size());
        pinion.visit(0, pinion.point_count(), [&](std::size_t i, const Sample& s) {
            if (std::fabs(wrap_pi(point_angle(pinion, i, s) + pp.turn)) > pinion_window) return;
            Point w = rotate(s.p, pp.turn);
            Point m = kind == MateKind::internal ? Point{distance + w.x, w.y, 0}
                                                 : Point{distance - w.x, -w.y, 0};
            double rho = pp.rho(m);
            pv[i] = Vertex{rho, pp.phi(m), s.piece, s.t};
            pn[i] = kind == MateKind::internal ? rho >= ra2 - margin : rho <= ra2 + margin;
        });
        for (std::size_t i = 0; i < gear.ring.size(); ++i) {
            double phi = linear ? gear.angle[i] + gp.turn : wrap_pi(gear.angle[i] + gp.turn);
            if (std::fabs(phi) > gear_window) continue;
            const Sample& s = gear.ring[i];
            double rho = gear.radius[i];
            Point m =
                linear ? Point{rho, phi, 0} : Point{rho * std::cos(phi), rho * std::sin(phi), 0};
            gv[i] = Vertex{rho, phi, s.piece, s.t};
            gn[i] = distance_to(m, pinion_centre) <= ra1 + margin;
        }
    }
    std::vector<Run> pruns, gruns;
    make_runs(pp, pn, pv, pruns);
    make_runs(gp, gn, gv, gruns);

    // Facing boundaries are less than a quarter of the gear's angular pitch apart even when
    // they overlap; anything further round belongs to another tooth.
    const double window = linear ? 0.25 * gear_pitch : 0.5 * pi / gear.info.tooth_count;
    // The flattening moves a boundary by at most its chord error, which along a circle of the
    // gear is an angle of a few times that error over the radius: candidates within fifty times
    // of the best are refined on the exact curves.
    const double slack =
        50 * std::max(pinion.tolerance, gear.tolerance) / (linear ? 1.0 : gear.info.root_radius) +
        1e-12;
    StepResult r;
    std::optional<SideResult> forward = least_gap(gruns, pruns, window, slack);
    std::optional<SideResult> reverse = least_gap(pruns, gruns, window, slack);
    if (!forward || !reverse)
        throw MeshError("the gears do not meet: no flanks face each other", true);
    r.forward = forward->gap;
    r.reverse = reverse->gap;
    // The contact points in the world frame: the mesh frame is the world frame moved to the
    // gear's centre and turned by a half turn.
    r.forward_contact = to_world(forward->point);
    r.reverse_contact = to_world(reverse->point);
    return r;
}

namespace {

// Steps over outlines of fewer points than this take too little time for threads to pay.
constexpr std::size_t threaded_points = 20000;

}  // namespace

std::vector<StepResult> Pair::steps(double pitch, int count,
                                    const std::function<void(int)>& at) const {
    std::vector<StepResult> out(static_cast<std::size_t>(std::max(count, 0)));
    const unsigned threads = std::min(std::thread::hardware_concurrency(),
                                      static_cast<unsigned>(std::max(count, 0) / 4));
    if (pinion.point_count() + gear.point_count() < threaded_points || threads < 2) {
        for (int k = 0; k < count; ++k) {
            if (at) at(k);
            out[k] = step(pitch * k / count);
        }
        return out;
    }
    // Each thread takes the next step not yet taken; the results land in their own places, and
    // what a step throws is kept for it, so that the first failing step's is thrown as it would
    // be one step after another.
    std::atomic<int> next{0}, done{0};
    std::vector<std::exception_ptr> failed(out.size());
    auto work = [&](unsigned t) {
        const bool reporting = t == 0;
        for (int k = next++; k < count; k = next++) {
            if (reporting && at) at(done.load());
            try {
                out[k] = step(pitch * k / count);
            } catch (...) {
                failed[k] = std::current_exception();
            }
            ++done;
        }
    };
    run_on_threads(threads, work);
    for (const std::exception_ptr& e : failed) {
        if (e) std::rethrow_exception(e);
    }
    return out;
}

double distance_to(const Point& a, const Point& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

Ring Pair::world_ring(bool of_gear, double pinion_angle, double extra, const Box* fine) const {
    const Shape& shape = of_gear ? gear : pinion;
    const double turn = of_gear ? gear_turn(pinion_angle) + extra : pinion_turn(pinion_angle);
    const Point shift = !of_gear                     ? Point{}
                        : kind == MateKind::internal ? Point{-distance, 0, 0}
                                                     : Point{distance, 0, 0};
    auto place = [&](const Point& p) {
        if (of_gear && kind == MateKind::rack) return Point{distance - p.x, -p.y - turn, 0};
        Point w = rotate(p, turn);
        return Point{w.x + shift.x, w.y + shift.y, 0};
    };
    auto inside = [&](const Point& w) {
        return w.x >= fine->x0 && w.x <= fine->x1 && w.y >= fine->y0 && w.y <= fine->y1;
    };
    // Within the box each piece is flattened again, a hundred times finer.
    const double fine_tolerance = 1e-2 * shape.tolerance;
    Ring out;
    // The points of one piece at a time: outside the box as they are, inside it finer.
    std::vector<Sample> run;
    auto flush = [&]() {
        bool near = false;
        for (std::size_t k = 0; fine && k < run.size() && !near; ++k)
            near = inside(place(run[k].p));
        if (!near) {
            for (const Sample& x : run) out.push_back(place(x.p));
        } else {
            const Piece& piece = shape.pieces[run.front().piece];
            std::vector<Sample> whole;
            flatten(piece, 0, fine_tolerance, whole);
            double t0 = run.front().t, t1 = run.back().t;
            int n =
                std::max(1, static_cast<int>(std::ceil((whole.size() - 1) * std::fabs(t1 - t0))));
            for (int k = 0; k <= n; ++k) out.push_back(place(piece.at(t0 + (t1 - t0) * k / n)));
        }
        run.clear();
    };
    shape.visit(0, shape.point_count(), [&](std::size_t, const Sample& x) {
        if (!run.empty() && x.piece != run.front().piece) flush();
        run.push_back(x);
    });
    if (!run.empty()) flush();
    return out;
}

}  // namespace mesh_detail

}  // namespace dsn
