// The simplicity check of an outline. Frame: the drawing plane z = 0 of the file, in its own
// units; the check looks at the projection of the curves on it. Each curve in the outline's
// chains becomes a polyline from its start to its end, its two ends moved onto the point of the
// junction they belong to, so that pieces that meet share their end vertex exactly. Two kinds of
// fault are looked for: two consecutive edges that run back along each other (a fold, found
// edge by edge), and two edges that are not consecutive yet cross or touch (found by a sweep
// that keeps the edges the sweep line cuts in their order from bottom to top, and compares each
// edge only with the ones next to it in that order, when it enters, and its two neighbours with
// each other when it leaves: if any two edges meet, two of them meet that were neighbours).
#include "dsn/simplicity.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <unordered_map>

#include "dsn/curves.hpp"
#include "dsn/parallel.hpp"

namespace dsn {

namespace {

using Index = std::uint32_t;
constexpr Index none = Outline::npos;

using std::numbers::pi;

// Chords of a flattened curve stray at most this many join tolerances (a millionth of the
// outside radius) from it: far below any gap between pieces of a drawn gear that are not
// neighbours, far above the rounding of the points.
constexpr double chord_tolerances = 1000;
// At least one edge per third of a turn of an arc: a small circle stays a triangle, never two
// edges that run back along each other.
constexpr double arc_step = 2 * pi / 3;
// Consecutive edges run back along each other when the far end of one lies this many join
// tolerances (a trillionth of the outside radius) from the other: points worked out on one line
// stray from it by the rounding of their coordinates, some 1e-16 of them; anything a drawing
// shows stands off by far more.
constexpr double fold_tolerances = 1e-3;
// An absurd record (a huge arc on a tiny drawing) is not flattened beyond this many edges.
constexpr int max_edges_per_piece = 4096;

using P2 = PlanePoint;

bool before(const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// Twice the signed area of the triangle p q r: positive when r lies left of the way from p to q.
double orient(const P2& p, const P2& q, const P2& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

// Distance of r from the segment p q.
double segment_distance(const P2& p, const P2& q, const P2& r) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((r.x - p.x) * dx + (r.y - p.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(r.x - (p.x + t * dx), r.y - (p.y + t * dy));
}

// Whether p lies within `tolerance` of q. A distance is never below either of its legs, so a
// point off by more than that along x or y is not within it, and most are told so without the
// distance itself.
bool within(const P2& p, const P2& q, double tolerance) {
    const double dx = p.x - q.x, dy = p.y - q.y;
    if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance) return false;
    return std::hypot(dx, dy) <= tolerance;
}

int edge_count(double n) {
    if (!(n >= 1)) return 1;
    if (n > max_edges_per_piece) return max_edges_per_piece;
    return static_cast<int>(std::ceil(n));
}

// The parameters in (0, 1) where the derivative of one coordinate of a cubic Bezier vanishes:
// its derivative is q0 (1 - u)^2 + 2 q1 u (1 - u) + q2 u^2.
void add_turning_points(double p0, double p1, double p2, double p3, std::vector<double>& out) {
    const double q0 = 3 * (p1 - p0), q1 = 3 * (p2 - p1), q2 = 3 * (p3 - p2);
    const double a = q0 - 2 * q1 + q2, b = 2 * (q1 - q0), c = q0;
    auto keep = [&](double u) {
        if (u > 0 && u < 1) out.push_back(u);
    };
    if (std::fabs(a) <= 1e-12 * (std::fabs(b) + std::fabs(c))) {
        if (b != 0) keep(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    const double s = std::sqrt(disc);
    // The root of the larger magnitude first, the other from the product of the roots.
    const double q = -0.5 * (b + (b < 0 ? -s : s));
    keep(q / a);
    if (q != 0) keep(c / q);
}

// The polyline edges, the vertices that `first` (per curve, with one more entry at the end)
// cuts into curves, and which edges meet at a junction.
struct Polylines {
    const BlockArray<P2>& v;
    const std::vector<Index>& first;   // curve k's vertices: v[first[k]] .. v[first[k + 1] - 1]
    const std::vector<Index>& curve;   // curve k's number in the outline
    const std::vector<Index>& record;  // curve k's record number
    const OutlineJoins& joins;

    // The curve (index into `first`) of the edge that starts at vertex e.
    std::size_t piece_of(Index e) const {
        return static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), e) -
                                        first.begin()) -
               1;
    }
    // The junction at the start (at_end false) or end of the edge's curve, when the edge is the
    // curve's first or last; else none.
    Index junction_at(Index e, bool at_end) const {
        const std::size_t k = piece_of(e);
        const bool is_end = at_end ? e + 2 == first[k + 1] : e == first[k];
        return is_end ? joins.end_junction[2 * curve[k] + (at_end ? 1 : 0)] : none;
    }
    // Edges that follow one another along a curve or through a junction share a vertex and
    // may meet there.
    bool consecutive(Index a, Index b) const {
        if (a > b) std::swap(a, b);
        if (b == a + 1 && piece_of(a) == piece_of(b)) return true;
        for (bool end_a : {false, true}) {
            const Index j = junction_at(a, end_a);
            if (j == none) continue;
            for (bool end_b : {false, true}) {
                if (junction_at(b, end_b) == j) return true;
            }
        }
        return false;
    }
    std::size_t record_of(Index e) const { return record[piece_of(e)]; }
};

// Where two segments meet, if they do (touching included).
std::optional<P2> meeting(const P2& a0, const P2& a1, const P2& b0, const P2& b1) {
    const double d1 = orient(b0, b1, a0), d2 = orient(b0, b1, a1);
    const double d3 = orient(a0, a1, b0), d4 = orient(a0, a1, b1);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        const double t = d1 / (d1 - d2);
        return P2{a0.x + t * (a1.x - a0.x), a0.y + t * (a1.y - a0.y)};
    }
    auto within = [](const P2& p, const P2& q, const P2& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    if (d1 == 0 && within(b0, b1, a0)) return a0;
    if (d2 == 0 && within(b0, b1, a1)) return a1;
    if (d3 == 0 && within(a0, a1, b0)) return b0;
    if (d4 == 0 && within(a0, a1, b1)) return b1;
    return std::nullopt;
}

// Consecutive edges a b and b c that run back along each other: the one turns back by more
// than a right angle and the far end of the shorter lies on the longer, within the tolerance.
bool folds(const P2& a, const P2& b, const P2& c, double tolerance) {
    const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
    if (!(dot < 0)) return false;
    return segment_distance(a, b, c) <= tolerance || segment_distance(b, c, a) <= tolerance;
}

SelfContact contact_of(SelfContact::Kind kind, std::size_t a, std::size_t b, const P2& at) {
    SelfContact c;
    c.kind = kind;
    c.a.record = a;
    c.b.record = b;
    c.point = Point{at.x, at.y, 0};
    return c;
}

std::optional<SelfContact> find_fold(const Polylines& p, double tolerance) {
    auto fold = [&](Index e1, Index e2, const P2& at) {
        return contact_of(SelfContact::fold, p.record_of(e1), p.record_of(e2), at);
    };
    // Along each curve.
    for (std::size_t k = 0; k + 1 < p.first.size(); ++k) {
        for (Index e = p.first[k]; e + 2 < p.first[k + 1]; ++e) {
            if (folds(p.v[e], p.v[e + 1], p.v[e + 2], tolerance)) return fold(e, e + 1, p.v[e + 1]);
        }
    }
    // Through the junctions of two ends: the edges that arrive and leave there.
    const std::size_t pieces = p.first.size() - 1;
    std::vector<Index> piece_of_curve(p.joins.end_junction.size() / 2, none);
    for (std::size_t k = 0; k < pieces; ++k) piece_of_curve[p.curve[k]] = static_cast<Index>(k);
    const std::vector<Index>& start = p.joins.junction_start;
    for (std::size_t j = 0; j + 1 < start.size(); ++j) {
        if (start[j + 1] - start[j] != 2) continue;
        // For each end: the edge there, and its far vertex from the junction.
        Index edge[2];
        Index far[2];
        Index at = 0;
        for (int i = 0; i < 2; ++i) {
            const Index end = p.joins.junction_list[start[j] + i];
            const Index k = piece_of_curve[end / 2];
            if (k == none) return std::nullopt;
            const bool at_end = end % 2 == 1;
            edge[i] = at_end ? p.first[k + 1] - 2 : p.first[k];
            far[i] = at_end ? p.first[k + 1] - 2 : p.first[k] + 1;
            at = at_end ? p.first[k + 1] - 1 : p.first[k];
        }
        if (folds(p.v[far[0]], p.v[at], p.v[far[1]], tolerance)) {
            return fold(edge[0], edge[1], p.v[at]);
        }
    }
    return std::nullopt;
}

// Whether the outline is one ring that winds once round the origin with every vertex, walked
// along it, at a polar angle beyond the one before (or every one before it, walked the other
// way): such a ring is simple, for each edge lies in its own sector about the origin and
// sectors of edges that do not follow each other share no ray. A gear whose flanks are the
// involute alone is such a ring, and is proven simple in one walk. Steps smaller than
// star_step (radians), far above the rounding of the angles, turn nothing: a run of them, a
// radial foot, must run one way along its ray, and no more than max_radial_run edges long; its
// edges lie in rings about the origin of their own then, and only the edges that lead into and
// out of it can reach it, which are compared with it one by one.
constexpr double star_step = 1e-12;
constexpr std::size_t max_radial_run = 64;

// The vertices of a ring in its order, one at a time: each piece from the vertex where it is
// entered, but for its last, where the next piece is entered; after the last vertex the walk
// begins again. Broken when a junction leads nowhere.
class RingWalk {
  public:
    explicit RingWalk(const Polylines& p) : p_(p) {
        const std::size_t pieces = p.first.size() - 1;
        piece_of_curve_.assign(p.joins.end_junction.size() / 2, none);
        for (std::size_t k = 0; k < pieces; ++k) piece_of_curve_[p.curve[k]] = Index(k);
    }
    // The next vertex; `back_at_start` tells that it is the first vertex again.
    Index next(bool& back_at_start) {
        back_at_start = false;
        while (at_ == length()) {
            const OutlineJoins& j = p_.joins;
            const Index leave = 2 * p_.curve[k_] + (forwards_ ? 1 : 0);
            const Index junction = j.end_junction[leave];
            const Index first = j.junction_list[j.junction_start[junction]];
            const Index enter =
                first == leave ? j.junction_list[j.junction_start[junction] + 1] : first;
            k_ = piece_of_curve_[enter / 2];
            if (k_ == none) {
                broken = true;
                k_ = 0;
            }
            forwards_ = enter % 2 == 0;
            at_ = 0;
            ++pieces_walked;
            if (k_ == 0 && forwards_) back_at_start = true;
        }
        const Index from = p_.first[k_], to = p_.first[k_ + 1] - 1;
        const Index v = forwards_ ? from + at_ : to - at_;
        ++at_;
        return v;
    }
    bool broken = false;
    std::size_t pieces_walked = 0;

  private:
    Index length() const { return p_.first[k_ + 1] - 1 - p_.first[k_]; }
    const Polylines& p_;
    std::vector<Index> piece_of_curve_;
    Index k_ = 0, at_ = 0;
    bool forwards_ = true;
};

// The ring walk taken ahead a window of vertices at a time, with the polar angle of each vertex
// and the step to it from the one before (in (-pi, pi]) worked out over the window on several
// threads when it is large: the same vertices in the same order, with the same figures, as
// walking and working them out one by one. Walking ahead past where the caller stops costs no
// more than the window.
class WalkAhead {
  public:
    struct Step {
        Index vertex;
        bool back_at_start, broken;
        std::size_t pieces_walked;
    };
    // `most` bounds the vertices the caller can ask for, so that a small ring takes a small
    // window.
    WalkAhead(const Polylines& p, std::size_t most)
        : p_(p), walk_(p), window_(std::min(most, largest_window)) {}
    const Step& next() {
        if (at_ == steps_.size()) refill();
        return steps_[at_++];
    }
    // The step in polar angle to the vertex of the last step from the vertex before (0 for the
    // first vertex).
    double turn() const { return turns_[at_ - 1]; }

  private:
    static constexpr std::size_t largest_window = 65536, angles_per_thread = 16384;
    void refill() {
        steps_.resize(window_);
        angles_.resize(window_);
        turns_.resize(window_);
        const bool first = !walked_;
        const double before = walked_ ? angles_.back() : 0;
        walked_ = true;
        for (Step& s : steps_) {
            s.vertex = walk_.next(s.back_at_start);
            s.broken = walk_.broken;
            s.pieces_walked = walk_.pieces_walked;
        }
        for_each_piece(
            window_, piece_count(window_, angles_per_thread),
            [&](std::size_t, std::size_t begin, std::size_t end) {
                auto angle_of = [&](std::size_t k) {
                    const P2& v = p_.v[steps_[k].vertex];
                    return std::atan2(v.y, v.x);
                };
                // The angle before the piece, worked out again where another thread
                // works it out for its own piece: the same figure.
                double previous = begin > 0 ? angle_of(begin - 1) : before;
                for (std::size_t k = begin; k < end; ++k) {
                    angles_[k] = angle_of(k);
                    turns_[k] = k == 0 && first ? 0 : std::remainder(angles_[k] - previous, 2 * pi);
                    previous = angles_[k];
                }
            });
        at_ = 0;
    }
    const Polylines& p_;
    RingWalk walk_;
    std::size_t window_, at_ = 0;
    std::vector<Step> steps_;
    std::vector<double> angles_, turns_;
    bool walked_ = false;
};

bool winds_once_about_origin(const Polylines& p) {
    const OutlineJoins& j = p.joins;
    const std::size_t pieces = p.first.size() - 1;
    if (pieces == 0) return false;
    for (std::size_t k = 0; k + 1 < j.junction_start.size(); ++k) {
        if (j.junction_start[k + 1] - j.junction_start[k] != 2) return false;
    }
    // The last vertices walked, enough for a radial run and the edges either side of it.
    constexpr std::size_t kept = max_radial_run + 4;
    Index recent[kept];
    auto at = [&](std::size_t i) -> const P2& { return p.v[recent[i % kept]]; };
    auto radius = [](const P2& v) { return std::hypot(v.x, v.y); };
    // Edge i runs from ring vertex i to i + 1.
    auto meet = [&](std::size_t a, std::size_t b) {
        return meeting(at(a), at(a + 1), at(b), at(b + 1)).has_value();
    };
    // Positions count from `kept`, so that the edge before a run that starts at the first
    // vertex has a position too; n is the number of vertices, once the walk is round.
    std::size_t i = kept, n = 0;
    double total = 0;
    int sense = 0;
    std::size_t turns = 0;
    std::size_t run = 0, run_start = 0;  // the radial run that ends at the current edge
    int run_sense = 0;
    bool first_run = false;  // the run began with the walk: its edge before is not known yet
    bool unchecked = false;  // such a run ended unchecked: the walk goes round to it again
    // Ends a radial run of edges run_start .. run_start + run - 1: the edges either side of it
    // must not reach it.
    auto end_run = [&]() {
        if (run > max_radial_run) return false;
        unchecked = unchecked || first_run;
        if (first_run) {
            first_run = false;
            run = 0;
            return true;
        }
        {
            const std::size_t before = run_start - 1, after = run_start + run;
            for (std::size_t e = run_start; e < run_start + run; ++e) {
                if (e != run_start && meet(before, e)) return false;
                if (e + 1 != after && meet(after, e)) return false;
            }
            if (meet(before, after)) return false;
        }
        // A run checked after the walk went round again is the one that began it.
        if (n != 0 && run_start + run > kept + n) unchecked = false;
        run = 0;
        return true;
    };
    WalkAhead walk(p, p.v.size() + kept + 2);
    recent[i % kept] = walk.next().vertex;
    for (;; ++i) {
        const WalkAhead::Step& step = walk.next();
        if (step.broken || step.pieces_walked > pieces + kept) return false;
        if (step.back_at_start && n == 0) {
            n = i + 1 - kept;  // the number of vertices of the ring
            if (n < 3 || step.pieces_walked != pieces) return false;
        }
        recent[(i + 1) % kept] = step.vertex;
        const P2& b = at(i + 1);
        if (b.x == 0 && b.y == 0) return false;
        const double d = walk.turn();
        // Steps after the walk is round again only finish a run that lasts through its start.
        const bool again = n != 0 && i >= kept + n;
        if (std::fabs(d) > star_step) {
            if (!(std::fabs(d) < pi - star_step)) return false;
            if (!again) {
                const int s = d > 0 ? 1 : -1;
                if (sense != 0 && s != sense) return false;
                sense = s;
                total += d;
                ++turns;
            }
            if (run > 0 && !end_run()) return false;
            if (n != 0 && i + 1 >= kept + n && run == 0 && !unchecked) break;
            continue;
        }
        // The radii matter only along a radial run.
        const double dr = radius(b) - radius(at(i));
        if (dr == 0) return false;
        const int s = dr > 0 ? 1 : -1;
        if (run == 0) {
            run_start = i;
            run_sense = s;
            first_run = i == kept;
        } else if (s != run_sense) {
            return false;
        }
        ++run;
        if (!again) total += d;
        if (again && i >= kept + n + max_radial_run + 2) return false;
    }
    return turns > 0 && std::fabs(std::fabs(total) - 2 * pi) < 1e-6;
}

std::optional<SelfContact> sweep(const Polylines& p) {
    std::vector<Index> edges;
    for (std::size_t k = 0; k + 1 < p.first.size(); ++k) {
        for (Index e = p.first[k]; e + 1 < p.first[k + 1]; ++e) edges.push_back(e);
    }
    // Per edge (by its first vertex): whether it runs from right to left.
    std::vector<std::uint8_t> leftwards(p.v.size(), 0);
    for (Index e : edges) leftwards[e] = before(p.v[e + 1], p.v[e]);
    auto left = [&](Index e) -> const P2& { return p.v[e + leftwards[e]]; };
    auto right = [&](Index e) -> const P2& { return p.v[e + 1 - leftwards[e]]; };
    std::vector<Index> entering = edges, leaving = std::move(edges);
    std::sort(entering.begin(), entering.end(),
              [&](Index a, Index b) { return before(left(a), left(b)); });
    std::sort(leaving.begin(), leaving.end(),
              [&](Index a, Index b) { return before(right(a), right(b)); });

    // Bottom to top along the sweep line, for edges that do not cross: the one that entered
    // later is placed by where its left end lies against the other (or, when that end lies on
    // the other's line, its right end).
    auto below = [&](Index a, Index b) {
        if (a == b) return false;
        const bool a_later = !before(left(a), left(b));
        const Index later = a_later ? a : b, earlier = a_later ? b : a;
        double o = orient(left(earlier), right(earlier), left(later));
        if (o == 0) o = orient(left(earlier), right(earlier), right(later));
        if (o == 0) return a < b;
        return a_later ? o < 0 : o > 0;
    };
    std::set<Index, decltype(below)> line(below);
    std::unordered_map<Index, std::set<Index, decltype(below)>::iterator> place;

    std::optional<SelfContact> found;
    auto compare = [&](Index a, Index b) {
        if (found) return;
        // Edges that follow each other share an end vertex, exactly.
        auto shares = [&](const P2& q) {
            return (q.x == p.v[b].x && q.y == p.v[b].y) ||
                   (q.x == p.v[b + 1].x && q.y == p.v[b + 1].y);
        };
        if ((shares(p.v[a]) || shares(p.v[a + 1])) && p.consecutive(a, b)) return;
        if (std::optional<P2> at = meeting(p.v[a], p.v[a + 1], p.v[b], p.v[b + 1])) {
            found = contact_of(SelfContact::crossing, p.record_of(a), p.record_of(b), *at);
        }
    };
    std::size_t in = 0, out = 0;
    while (!found && out < leaving.size()) {
        // At one point, edges enter before others leave, so that edges that only touch there
        // are compared.
        if (in < entering.size() && !before(right(leaving[out]), left(entering[in]))) {
            const Index e = entering[in++];
            auto [it, inserted] = line.insert(e);
            if (!inserted) {
                // Placed level with another edge: the two lie on one another.
                compare(*it, e);
                if (!found)
                    found = contact_of(SelfContact::crossing, p.record_of(*it), p.record_of(e),
                                       left(e));
                break;
            }
            place[e] = it;
            if (it != line.begin()) compare(*std::prev(it), e);
            if (std::next(it) != line.end()) compare(e, *std::next(it));
        } else {
            const Index e = leaving[out++];
            auto it = place[e];
            if (it != line.begin() && std::next(it) != line.end()) {
                compare(*std::prev(it), *std::next(it));
            }
            line.erase(it);
            place.erase(e);
        }
    }
    return found;
}

}  // namespace

OutlineJoins take_joins(Outline& o) {
    OutlineJoins j;
    j.join_tolerance = o.join_tolerance;
    j.end_junction = std::move(o.end_junction);
    j.junction_start = std::move(o.junction_start);
    j.junction_list = std::move(o.junction_list);
    o.end_junction.clear();
    o.junction_start.clear();
    o.junction_list.clear();
    return j;
}

SimplicityCheck::SimplicityCheck(OutlineJoins joins)
    : joins_(std::move(joins)), chord_tolerance_(chord_tolerances * joins_.join_tolerance) {
    const std::size_t junctions =
        joins_.junction_start.empty() ? 0 : joins_.junction_start.size() - 1;
    junction_vertex_.assign(junctions, none);
}

void SimplicityCheck::add(std::size_t index, const Record& r) {
    if (!is_curve(r)) return;
    const std::size_t c = curves_++;
    if (2 * c + 1 >= joins_.end_junction.size()) {
        throw FormatError(r.offset, "the file changed while it was read");
    }
    const Index start_junction = joins_.end_junction[2 * c];
    const Index end_junction = joins_.end_junction[2 * c + 1];
    if (start_junction == none) return;
    Point start, end;
    if (!curve_end_points(r, start, end)) return;
    buffer_.clear();
    auto put = [&](const Point& q) { buffer_.push_back({q.x, q.y}); };
    // An end at a junction that an earlier end reached is drawn at that end's vertex.
    auto end_vertex = [&](Index j, const Point& q) {
        return junction_vertex_[j] == none ? P2{q.x, q.y} : v_[junction_vertex_[j]];
    };
    const P2 first = end_vertex(start_junction, start);
    buffer_.push_back(first);
    if (const Arc* a = std::get_if<Arc>(&r.body)) {
        const double step =
            a->radius > chord_tolerance_ ? 2 * std::acos(1 - chord_tolerance_ / a->radius) : pi;
        const int n = edge_count(std::fabs(a->angle) / std::min(step, arc_step));
        const ArcFrame frame = arc_frame(*a);
        for (int i = 1; i < n; ++i) put(arc_point(*a, frame, a->angle * i / n));
    } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
        for (std::size_t k = 0; k < segment_count(*s); ++k) {
            // A polyline of n pieces strays at most max|B''| / (8 n^2) from a cubic, and
            // |B''| <= 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|).
            const Bezier b = segment_bezier(*s, k);
            const double m =
                std::max(length(b.p0 - 2.0 * b.p1 + b.p2), length(b.p1 - 2.0 * b.p2 + b.p3));
            const int n = edge_count(std::sqrt(6 * m / (8 * chord_tolerance_)));
            parameters_.clear();
            for (int i = 1; i < n; ++i) parameters_.push_back(double(i) / n);
            // When every leg of the control polygon runs forwards along the chord, so does the
            // segment: it cannot run back or cross itself. Otherwise the places where x or y
            // turn are vertices too, so that a segment that runs back keeps its turning point.
            const Point chord = b.p3 - b.p0;
            if (!(dot(b.p1 - b.p0, chord) > 0 && dot(b.p2 - b.p1, chord) > 0 &&
                  dot(b.p3 - b.p2, chord) > 0)) {
                add_turning_points(b.p0.x, b.p1.x, b.p2.x, b.p3.x, parameters_);
                add_turning_points(b.p0.y, b.p1.y, b.p2.y, b.p3.y, parameters_);
                std::sort(parameters_.begin(), parameters_.end());
            }
            for (double u : parameters_) put(bezier_point(b, u));
            if (k + 1 < segment_count(*s)) put(s->nodes[k + 1].point);
        }
    }
    // A vertex at the very point of the one before adds nothing. The curve's ends stay where
    // the junctions put them, up to the join tolerance from where the curve puts them: vertices
    // closer than that to an end are that end.
    const P2 last = end_junction == start_junction && junction_vertex_[start_junction] == none
                        ? first
                        : end_vertex(end_junction, end);
    const Index at = static_cast<Index>(v_.size());
    if (at > none - 1 - buffer_.size()) {
        throw FormatError(r.offset, "too many pieces to check whether the outline is simple");
    }
    v_.push_back(first);
    P2 previous = first;
    for (std::size_t i = 1; i < buffer_.size(); ++i) {
        const P2 q = buffer_[i];
        if (q.x == previous.x && q.y == previous.y) continue;
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        if (within(q, first, joins_.join_tolerance)) continue;
        if (within(q, last, joins_.join_tolerance)) continue;
        v_.push_back(q);
        previous = q;
    }
    if (junction_vertex_[start_junction] == none) junction_vertex_[start_junction] = at;
    if (junction_vertex_[end_junction] == none) {
        junction_vertex_[end_junction] = static_cast<Index>(v_.size());
    }
    v_.push_back(last);
    first_.push_back(at);
    curve_.push_back(static_cast<Index>(c));
    record_.push_back(static_cast<Index>(index));
}

std::optional<SelfContact> SimplicityCheck::finish() {
    if (2 * curves_ != joins_.end_junction.size()) {
        throw FormatError(0, "the file changed while it was read (it has fewer curves)");
    }
    junction_vertex_ = {};
    first_.push_back(static_cast<Index>(v_.size()));
    // Scaled by a power of two, which is exact, so that no coordinate exceeds 1: the products of
    // the orientation tests can then neither overflow nor lose what the points tell apart.
    double largest = 0;
    for (std::size_t i = 0; i < v_.size(); ++i) {
        largest = std::max({largest, std::fabs(v_[i].x), std::fabs(v_[i].y)});
    }
    const int scale = largest > 0 ? std::ilogb(largest) + 1 : 0;
    // A product with the power of two, where that power is a number, is rounded as ldexp rounds
    // (both are the exact value, rounded once), and quicker.
    const double factor = std::ldexp(1.0, -scale);
    const bool by_product = factor > 0 && std::isfinite(factor);
    for (std::size_t i = 0; i < v_.size(); ++i) {
        v_[i] = by_product ? P2{v_[i].x * factor, v_[i].y * factor}
                           : P2{std::ldexp(v_[i].x, -scale), std::ldexp(v_[i].y, -scale)};
    }
    const Polylines p{v_, first_, curve_, record_, joins_};
    if (winds_once_about_origin(p)) return std::nullopt;
    std::optional<SelfContact> found =
        find_fold(p, std::ldexp(fold_tolerances * joins_.join_tolerance, -scale));
    if (!found) found = sweep(p);
    if (found) {
        found->point.x = std::ldexp(found->point.x, scale);
        found->point.y = std::ldexp(found->point.y, scale);
    }
    return found;
}

std::optional<SelfContact> find_self_contact(RecordPasses& passes, OutlineJoins joins) {
    std::optional<SelfContact> contact;
    {
        SimplicityCheck check(std::move(joins));
        passes.read([&](std::size_t index, const Record& r) { check.add(index, r); });
        contact = check.finish();
    }
    if (contact) {
        passes.read([&](std::size_t index, const Record& r) {
            for (ContactRecord* c : {&contact->a, &contact->b}) {
                if (c->record == index) {
                    c->offset = r.offset;
                    c->type = r.type;
                }
            }
        });
    }
    return contact;
}

std::optional<SelfContact> find_self_contact(const Drawing& d, const Outline& o) {
    DrawingPasses passes(d);
    OutlineJoins joins;
    joins.join_tolerance = o.join_tolerance;
    joins.end_junction = o.end_junction;
    joins.junction_start = o.junction_start;
    joins.junction_list = o.junction_list;
    return find_self_contact(passes, std::move(joins));
}

}  // namespace dsn
