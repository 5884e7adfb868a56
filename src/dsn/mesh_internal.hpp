// The pieces of the mesh analysis that its parts share: the exact curves of an outline, its
// flattening, the placement of a gear in the mesh frame and the play found at one step.
// Sources: mesh.cpp (curves, placement, play), mesh_overlap.cpp (overlap and clipping).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/mesh.hpp"

namespace dsn::mesh_detail {

// One exact curve of an outline in its gear's own frame, z dropped, parameter t in [0, 1]. A
// large gear has hundreds of thousands, so each holds only what its kind needs.
struct Piece {
    enum class Kind : std::uint8_t { line, arc, cubic } kind = Kind::line;
    struct LinePart {
        double ax, ay, bx, by;  // its ends
    };
    struct ArcPart {
        double cx, cy, radius, start, sweep;  // centre, radius, polar start angle, signed sweep
    };
    // A Hermite segment as its Bezier, with the larger length of its control polygon's second
    // differences (z included, as the file gives the points), which decides how finely it is
    // flattened.
    struct CubicPart {
        double x[4], y[4], bend;
    };
    union {
        LinePart line;
        ArcPart arc;
        CubicPart cubic;
    };
    Piece() : cubic{} {}
    static Piece of_line(const Point& a, const Point& b);
    static Piece of_arc(const Point& centre, double radius, double start, double sweep);
    static Piece of_cubic(const Bezier& b);
    Point at(double t) const;
    Point derivative(double t) const;
};

// A point of the flattened outline, with the piece and parameter it lies at.
struct Sample {
    Point p;
    int piece = 0;
    double t = 0;
};

// The pieces of a shape, each kind in an array of its own so that each takes only its own size:
// a large gear has hundreds of thousands. A piece's number tells its kind and its place in that
// array, so that the pieces of one kind added one after another have consecutive numbers; a
// piece is handed out as a copy.
class PieceStore {
  public:
    static constexpr unsigned kind_shift = 29;  // below the sign bit of an int
    static constexpr std::uint32_t index_mask = (1u << kind_shift) - 1;
    std::size_t size() const { return lines_.size() + arcs_.size() + cubics_.size(); }
    Piece operator[](std::size_t number) const {
        const auto k = static_cast<std::uint32_t>(number) & index_mask;
        Piece p;
        switch (number >> kind_shift) {
            case 0:
                p.kind = Piece::Kind::line;
                p.line = lines_[k];
                break;
            case 1:
                p.kind = Piece::Kind::arc;
                p.arc = arcs_[k];
                break;
            default:
                p.kind = Piece::Kind::cubic;
                p.cubic = cubics_[k];
                break;
        }
        return p;
    }
    // Adds a piece and gives its number.
    std::uint32_t push_back(const Piece& p) {
        switch (p.kind) {
            case Piece::Kind::line:
                lines_.push_back(p.line);
                return static_cast<std::uint32_t>(lines_.size() - 1);
            case Piece::Kind::arc:
                arcs_.push_back(p.arc);
                return static_cast<std::uint32_t>(arcs_.size() - 1) | 1u << kind_shift;
            case Piece::Kind::cubic:
                break;
        }
        cubics_.push_back(p.cubic);
        return static_cast<std::uint32_t>(cubics_.size() - 1) | 2u << kind_shift;
    }
    // Room for n pieces of any kinds: what is never written to takes no memory.
    void reserve(std::size_t n) {
        lines_.reserve(n);
        arcs_.reserve(n);
        cubics_.reserve(n);
    }

  private:
    std::vector<Piece::LinePart> lines_;
    std::vector<Piece::ArcPart> arcs_;
    std::vector<Piece::CubicPart> cubics_;
};

// The polar angles that a block of consecutive ring points spans: within `half` of `centre`
// (radians), or anywhere when `half` is pi.
struct AngleSpan {
    double centre = 0, half = 0;
};

// A ring's shape is its teeth, run with the material on the left (clockwise about its centre);
// a rack's is held turned a quarter turn clockwise, its pitch line on x = 0 and its teeth
// towards +x, so that its height is the mesh frame's x and its travel the mesh frame's y.
struct Shape {
    MateKind kind = MateKind::external;
    double pitch = 0;        // a rack's, from one tooth to the next
    double flank_angle = 0;  // a rack's, from its teeth's centre lines, radians
    MeshGear info;
    PieceStore pieces;
    std::vector<Sample> ring;  // counter-clockwise, material on the left
    // A large gear's ring holds no points: they are worked out from the pieces where they are
    // looked at, each the very point the flattening makes. The ring is then its pieces in ring
    // order, each with the chords it is flattened into (negative when it is run from its end),
    // and the ring index of each one's first point, with the number of points last.
    struct RingPiece {
        std::uint32_t piece = 0;
        std::int32_t chords = 0;
    };
    std::vector<RingPiece> ring_pieces;
    std::vector<std::uint32_t> ring_first;
    std::size_t point_count() const { return ring_first.empty() ? ring.size() : ring_first.back(); }
    // Calls f(i, sample) for the ring points first <= i < last in order, held or worked out.
    template <class F>
    void visit(std::size_t first, std::size_t last, F f) const;
    // Each ring point's polar angle and radius, held for a rack, a ring or a small gear; empty
    // for a large gear, whose points have theirs worked out as a step looks at them.
    std::vector<double> angle, radius;
    // Polar angle of one tooth's centre line; of a tooth space's for a ring; for a rack the
    // y of the space in the middle.
    double tooth_centre = 0;
    double tolerance = 0;  // chord error of the flattening
    // Ring points angle_block at a time, the angles each block spans: a step looks only into
    // the blocks that reach into its window, the teeth that can meet there. Empty for a shape
    // without the angle index (a rack), which a step looks at whole.
    static constexpr std::size_t angle_block = 64;
    std::vector<AngleSpan> spans;
};

template <class F>
void Shape::visit(std::size_t first, std::size_t last, F f) const {
    if (ring_first.empty()) {
        for (std::size_t i = first; i < last; ++i) f(i, ring[i]);
        return;
    }
    if (first >= last) return;
    std::size_t e = static_cast<std::size_t>(
        std::upper_bound(ring_first.begin(), ring_first.end(), first) - ring_first.begin() - 1);
    std::size_t k = first - ring_first[e];
    Piece piece = pieces[ring_pieces[e].piece];
    for (std::size_t i = first; i < last; ++i) {
        const RingPiece& rp = ring_pieces[e];
        const int n = rp.chords < 0 ? -rp.chords : rp.chords;
        const int along = static_cast<int>(k);
        const double t = double(rp.chords < 0 ? n - along : along) / n;
        f(i, Sample{piece.at(t), static_cast<int>(rp.piece), t});
        if (++k > static_cast<std::size_t>(n)) {
            k = 0;
            if (++e < ring_pieces.size() && i + 1 < last) piece = pieces[ring_pieces[e].piece];
        }
    }
}

// The most ring points of a gear whose points, polar angles and radii are held; a larger one's
// are worked out where a step looks.
inline constexpr std::size_t held_ring_points = std::size_t(1) << 20;

// `held_points`: the most points of a ring that is held (a test sets it lower).
Shape prepare_shape(const Drawing& d, std::size_t held_points = held_ring_points);
// The shape of an external gear made as its records are read, none of them kept: the same as
// prepare_shape makes of the drawing. Empty when the file is anything else (a rack, a ring, an
// outline that is not a whole gear, ...), which is then to be read whole and met as it always
// is; throws only what reading throws.
// `size_hint`: the file's size, from which the room for its pieces is set aside.
std::optional<Shape> prepare_shape_as_read(RecordReader& reader, std::size_t size_hint,
                                           std::size_t held_points = held_ring_points);

// The pieces of the flattening: how many chords keep a piece within `tolerance`, its points,
// the exact pieces of a curve record in its own direction, and the signed area of a ring.
int chord_count(const Piece& piece, double tolerance);
void flatten(const Piece& piece, int index, double tolerance, std::vector<Sample>& out);
void record_pieces(const Record& r, std::vector<Piece>& out);
double signed_area(const std::vector<Sample>& ring);

// A shape turned into the mesh frame: the gear turned by `turn` about its own centre (which is
// the mesh frame's origin); the pinion turned by `turn` about its centre, which lies at
// (centre_distance, 0) in the mesh frame, seen from there in the opposite direction.
struct Placement {
    const Shape* shape = nullptr;
    bool is_gear = false;
    double turn = 0;  // a rack's is the distance it has moved along the mesh frame's y
    double centre_distance = 0;
    MateKind kind = MateKind::external;  // of the pair
    // The boundary's coordinates as the play is measured: the distance from the gear's centre
    // and the polar angle about it, or for a rack the height and the travel.
    bool linear() const { return kind == MateKind::rack; }
    double rho(const Point& m) const { return linear() ? m.x : std::sqrt(m.x * m.x + m.y * m.y); }
    double phi(const Point& m) const { return linear() ? m.y : std::atan2(m.y, m.x); }
    Point mesh_point(const Piece& piece, double t) const;
    Point mesh_derivative(const Piece& piece, double t) const;
};

struct SideResult {
    double gap = 0, rho = 0;
    Point point;  // the contact on the pinion, mesh frame
};

struct StepResult {
    double forward = 0, reverse = 0;
    Point forward_contact, reverse_contact;  // world frame
};

double distance_to(const Point& a, const Point& b);

// The pair as placed by the command: the pinion with a tooth's centre line on +x at the start,
// the gear with a tooth space facing it; both turn at the ideal ratio.
class Pair {
  public:
    Pair(const Drawing& pinion, const Drawing& gear, double centre_distance);
    // The two shapes, not yet placed: place_at comes before the first step.
    Pair(const Drawing& pinion, const Drawing& gear);
    // Shapes already made, shared with whoever made them.
    Pair(std::shared_ptr<const Shape> pinion, std::shared_ptr<const Shape> gear);
    // Puts the gear's centre at `centre_distance`; throws MeshError (about the distance) when
    // the gears cannot mesh there.
    void place_at(double centre_distance);
    StepResult step(double pinion_angle) const;
    // The steps at `pitch * k / count` for k = 0 .. count - 1, in that order, shared among
    // threads when the outlines are large enough for that to pay; `at(k)` is called on this
    // thread as the steps get done. What the first failing step throws is thrown.
    std::vector<StepResult> steps(double pitch, int count,
                                  const std::function<void(int)>& at = {}) const;
    double pinion_turn(double pinion_angle) const;
    double gear_turn(double pinion_angle) const;
    // An outline as a polygon in the world frame at a step, the gear turned on by `extra`;
    // flattened finer where it lies in `fine`.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Ring world_ring(bool of_gear, double pinion_angle, double extra,
                    const Box* fine = nullptr) const;

  private:
    // Refuses a pinion that is not an external gear and takes the kind of the pair from the gear.
    void take_kind();
    std::shared_ptr<const Shape> pinion_shape_, gear_shape_;

  public:
    const Shape& pinion;
    const Shape& gear;
    MateKind kind = MateKind::external;
    double distance = 0;
    double gear_pitch = 0;   // the gear's angular pitch, or a rack's pitch
    double rack_travel = 0;  // how far a rack moves for a radian of the pinion's turn
    // A point of the mesh frame in the world frame.
    Point to_world(const Point& m) const;
    double pinion_start = 0, gear_start = 0;
    double pinion_window = 0, gear_window = 0;  // polar half-angles about each centre
    // (a rack's is half the length of it that is looked at)

  private:
    // The checks, the start and the windows of a pair with a rack or a ring (mesh_kinds.cpp).
    void set_up_mate();
};

// The shape of a rack or a ring (prepare_shape hands them on).
// The polar angle of a tooth's centre line (of a space's, for a ring run counter-clockwise):
// halfway between where the outline rises through the middle radius and where it next falls.
// Throws MeshError when the outline never crosses that radius.
double centre_between_rise_and_fall(const std::vector<Sample>& ring, double middle);
double centre_between_rise_and_fall(const Shape& shape, double middle);

// default_centre_distance with the pinion's shape in hand (its drawing may not be).
std::optional<double> default_centre_distance(const Shape& pinion, const Header& pinion_header,
                                              const Drawing& gear, double pressure_angle);

Shape prepare_rack_shape(const Drawing& d);
Shape prepare_ring_shape(const Drawing& d);

// The overlapping regions of two polygons (world frame) with their area.
struct OverlapRegion {
    Ring ring;
    double area = 0;
};
std::vector<OverlapRegion> overlap_regions(const Ring& a, const Ring& b);
// The part of a box outside a polygon: a ring's material about its teeth, near the mesh.
std::vector<Ring> box_outside(const Ring& ring, double x0, double y0, double x1, double y1);
// A polygon cut to a box.
std::vector<Ring> clip_to_box(const Ring& ring, double x0, double y0, double x1, double y1);

// The centre distance at which the pair meshes with no play, found on the outlines (see
// mesh_tight.cpp): where its play is 0 on the mean over the steps when it touches at every step
// there, else where its least play is 0. Leaves the pair placed there.
double tight_centre_distance(Pair& pair, int steps);

// The least and the mean backlash of the pair as placed, over `steps` steps through one pinion
// pitch: arc length on the gear's operating pitch circle, negative where the outlines overlap.
struct PlayFigures {
    double least = 0, mean = 0;
};
PlayFigures play_figures(const Pair& pair, int steps);

// The tip shortening that gives the pair the clearance of standard gears, for gears cut by one
// rack of the pressure angle given (degrees) with an addendum of one module: sets the report's
// rack angle, standard centre distance, module, standard clearance and each gear's tip
// shortening from its centre distance, its play, its root radii and its clearances.
void set_tip_shortening(MeshReport& r, double rack_pressure_degrees);

}  // namespace dsn::mesh_detail
