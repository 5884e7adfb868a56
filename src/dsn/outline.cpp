// Joining curve records into an outline. Each record leaves its two ends, the directions there,
// its reach and the radii where it turns; when the file is read, the ends are sorted by grid
// cells at least as wide as the join tolerance, so each end is compared only with the ends in
// its own and the neighbouring cells. Frame and units are those of the file, the gear centre at
// the origin. End e is end (e % 2) of curve e / 2: 0 its start, 1 its end.
#include "dsn/outline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "dsn/parallel.hpp"

namespace dsn {

namespace {

using Index = std::uint32_t;
constexpr Index npos = Outline::npos;

// Pairing loose ends nearest first compares every pair; beyond this many loose ends the drawing
// is not an outline at all and they are listed unpaired.
constexpr std::size_t max_paired_ends = 2000;

struct UnionFind {
    std::vector<Index> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    Index find(Index i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(Index a, Index b) { parent[find(a)] = find(b); }
};

Point end_point(const Outline& o, Index e) {
    const CurveInfo& c = o.curves[e / 2];
    return e % 2 ? c.end : c.start;
}

EndRef end_ref(const Outline& o, Index e) { return EndRef{o.curves[e / 2].record, e % 2 == 1}; }

// How far ahead the walks through the curves in an order other than the file's ask for the curve
// they will need: the curves of a large gear lie far beyond the caches, and each read in such
// an order would otherwise wait for memory in turn.
constexpr std::size_t look_ahead = 16;

void prefetch_curve(const Outline& o, Index e) { __builtin_prefetch(&o.curves[e / 2]); }

// The direction in which a curve leaves a junction through the given end.
Point leaving_direction(const CurveInfo& c, bool at_end) {
    return at_end ? -1.0 * c.end_direction.point() : c.start_direction.point();
}

// A reach in single precision, never below the true one and never 0 unless it is: so that a
// curve of no extent, and only such a curve, compares at or below any tolerance.
float rounded_up(double v) {
    if (!(v <= std::numeric_limits<float>::max())) return INFINITY;
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, INFINITY);
    return f;
}

double turn_between(const Point& leave_a, const Point& leave_b) {
    // Running smoothly through the junction, the curve arrives along -leave_a and goes on along
    // leave_b, so the turn is the angle between -leave_a and leave_b.
    Point arrive = -1.0 * leave_a;
    return std::atan2(length(cross(arrive, leave_b)), dot(arrive, leave_b));
}

// Places where ends meet, as compact lists: place p holds the ends list[start[p]..start[p+1]).
struct Places {
    std::vector<Index> start, list;
};

// A view of places held elsewhere.
struct PlaceView {
    const std::vector<Index>& start;
    const std::vector<Index>& list;
    std::size_t size() const { return start.size() - 1; }
    std::size_t count(std::size_t p) const { return start[p + 1] - start[p]; }
};

// Groups the ends by the place each belongs to (place_of[e], npos for none), keeping the order
// of the ends within each place.
Places group_ends(const std::vector<Index>& place_of, std::size_t place_count) {
    Places p;
    p.start.assign(place_count + 1, 0);
    for (Index q : place_of) {
        if (q != npos) ++p.start[q + 1];
    }
    std::partial_sum(p.start.begin(), p.start.end(), p.start.begin());
    p.list.resize(p.start.back());
    // Filled from the back, each place's entry of `start` moves from its end to its beginning;
    // so it ends up at start[q + 1] and is then shifted into place.
    for (std::size_t e = place_of.size(); e-- > 0;) {
        if (place_of[e] != npos) p.list[--p.start[place_of[e] + 1]] = static_cast<Index>(e);
    }
    p.start.erase(p.start.begin());
    p.start.push_back(static_cast<Index>(p.list.size()));
    return p;
}

// Walks the curves into chains through the places: open chains from a free end first, then
// from the branch points, then the loops that are left. A chain is closed when it returns to
// where it began and every place on it joins exactly two ends. Pieces are written as end
// numbers: the end through which the piece is entered (its start for a piece run forwards).
void walk_chains(const PlaceView& places, const std::vector<Index>& place_of, std::size_t curves,
                 std::vector<Chain>& chains, std::vector<Index>& pieces) {
    std::vector<bool> walked(curves, false);
    std::vector<Index> cursor(places.start.begin(), places.start.end() - 1);
    auto walk = [&](std::size_t place, bool open) {
        Chain chain;
        chain.first = pieces.size();
        std::size_t at = place;
        bool simple = places.count(place) == 2;
        while (true) {
            // Ends before a place's cursor have all been walked: each end is passed over once.
            Index& c = cursor[at];
            while (c < places.start[at + 1] && walked[places.list[c] / 2]) ++c;
            if (c == places.start[at + 1]) break;
            Index e = places.list[c];
            walked[e / 2] = true;
            pieces.push_back(e);
            at = place_of[e ^ 1];
            simple = simple && places.count(at) == 2;
        }
        chain.count = pieces.size() - chain.first;
        chain.closed = !open && at == place && simple;
        if (chain.count > 0) chains.push_back(chain);
    };
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (places.count(p) == 1) walk(p, true);
    }
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (places.count(p) > 2) walk(p, true);
    }
    for (std::size_t p = 0; p < places.size(); ++p) walk(p, false);
}

// Records whose ends meet and that have no extent of their own (a fillet of radius 0, a line
// of length 0) are no piece of the outline: the pieces either side meet directly.
std::vector<bool> leave_out_points(Outline& o, const BlockArray<float>& reach) {
    std::vector<bool> in_chains(o.curves.size(), true);
    for (std::size_t c = 0; c < o.curves.size(); ++c) {
        if (reach[c] <= o.join_tolerance) {
            in_chains[c] = false;
            o.degenerate.push_back(o.curves[c].record);
        }
    }
    return in_chains;
}

// One bit an end, in words of 64 ends: threads that set the bits of different words at once do
// not meet.
class EndBits {
  public:
    explicit EndBits(std::size_t n) : words_((n + 63) / 64, 0) {}
    bool operator[](std::size_t i) const { return words_[i / 64] >> (i % 64) & 1; }
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t(1) << (i % 64); }

  private:
    std::vector<std::uint64_t> words_;
};

// Below this many keys a comparison sort is quicker: each pass of the radix sort clears and
// sums its 65 536 counters whatever the number of keys, some 0.3 ms for the four passes, which
// a comparison sort of 32 768 keys takes about as long to do its whole work.
constexpr std::size_t radix_sort_least = 32768;

// Sorts 64-bit keys by their value, 16 bits at a time from the lowest: four passes over the
// keys, each skipped where all keys have the same digit. Few keys are sorted by comparison.
// Keys pushed in ascending order of their bits below `from_bit` come out in the same order as
// a sort by the whole key, since each pass keeps the order of equal digits: the passes start
// at that bit and need not sort what is already in order.
void radix_sort(std::vector<std::uint64_t>& keys, int from_bit = 0);

// Keys below this many a thread are sorted on one.
constexpr std::size_t keys_per_thread = 65536;

// The same order, for many keys, with the keys cut into pieces, one thread each: every pass
// counts each piece's digits, and each piece then puts its keys where the pieces before it and
// the smaller digits leave room, in their order, so that each pass keeps the order of equal
// digits as one thread does. Digits of 10 bits up to bit `to_bit`, where the keys end, so that
// the counts of every piece stay small.
void parallel_radix_sort(std::vector<std::uint64_t>& keys, int from_bit, int to_bit) {
    const std::size_t pieces = piece_count(keys.size(), keys_per_thread);
    if (pieces < 2) {
        radix_sort(keys, from_bit);
        return;
    }
    constexpr int digit_bits = 10;
    constexpr std::size_t digits = std::size_t(1) << digit_bits;
    std::vector<std::uint64_t> other(keys.size());
    std::vector<std::array<std::size_t, digits>> count(pieces);
    for (int shift = from_bit; shift < to_bit; shift += digit_bits) {
        auto digit = [shift](std::uint64_t k) { return (k >> shift) & (digits - 1); };
        for_each_piece(keys.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
            count[p].fill(0);
            for (std::size_t i = begin; i < end; ++i) ++count[p][digit(keys[i])];
        });
        std::size_t same = 0;  // keys with the first key's digit
        for (std::size_t p = 0; p < pieces; ++p) same += count[p][digit(keys[0])];
        if (same == keys.size()) continue;
        std::size_t sum = 0;
        for (std::size_t d = 0; d < digits; ++d) {
            for (std::size_t p = 0; p < pieces; ++p) {
                const std::size_t n = count[p][d];
                count[p][d] = sum;
                sum += n;
            }
        }
        for_each_piece(keys.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) other[count[p][digit(keys[i])]++] = keys[i];
        });
        keys.swap(other);
    }
}

void radix_sort(std::vector<std::uint64_t>& keys, int from_bit) {
    if (keys.size() < radix_sort_least) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::uint64_t> other(keys.size());
    std::vector<std::size_t> count(65536);
    for (int shift = from_bit; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (std::uint64_t k : keys) ++count[(k >> shift) & 0xFFFF];
        if (!keys.empty() && count[(keys[0] >> shift) & 0xFFFF] == keys.size()) continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            std::size_t n = c;
            c = sum;
            sum += n;
        }
        for (std::uint64_t k : keys) other[count[(k >> shift) & 0xFFFF]++] = k;
        keys.swap(other);
    }
}

// Joins every pair of ends within the join tolerance. The ends are sorted by their grid cell;
// within a cell by their coordinates, so that an end at the very point of the one before it
// joins it and stands for it from then on (many ends at one point cost no more than one), and
// so that a sweep along x ends early. Each cell is compared with itself and with the four
// neighbours that follow it in the sorted order; the other four see it from their side.
//
// Most cells of a gear hold the two ends of one junction, far from the cell's sides or with no
// neighbour: whether those two meet is all there is to find, and no other cell can meet them.
// Such cells are found from the sorted keys and a bit an end (kept as the keys are made), and
// their two ends are compared afterwards in file order, where the curves are read as they lie
// in memory rather than in the scattered order of the cells.
UnionFind join_ends(const Outline& o, const std::vector<bool>& in_chains, double extent) {
    const double tolerance = o.join_tolerance;
    // Cells at least as wide as the tolerance and no finer than 2^-19 of the extent, so that a
    // cell's column and row take 20 bits each and an end's number the 23 bits below them (there
    // are at most 2 max_curves ends). A cell number beyond 20 bits is clamped: that only merges
    // cells at the very edge of the extent.
    static_assert(2 * max_curves <= (std::size_t(1) << 23));
    constexpr int end_bits = 23, row_bits = 20;
    constexpr std::uint64_t end_mask = (std::uint64_t(1) << end_bits) - 1;
    const double cell = std::max({tolerance, extent * std::ldexp(1.0, -19), 1e-300});
    auto cell_number = [cell](double v) {
        double k = std::clamp(std::floor(v / cell), -524288.0, 524287.0);
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 524288);
    };
    // Whether an end lies so near the side of its cell that an end in another cell might meet
    // it: within twice the tolerance (the distance found in floating point may come out a
    // little short) and a millionth of the cell for the rounding of the cell's position.
    const double margin = 2 * tolerance / cell + 1e-6;
    auto near_side = [&](double v) {
        const double at = v / cell, f = at - std::floor(at);
        return !(f >= margin && f <= 1 - margin) || !(std::fabs(at) < 524287.0);
    };
    // The keys are made in pieces of whole words of `near`, each piece on a thread of its own,
    // each into its own part of the array, in the order of the ends.
    const std::size_t curves = o.curves.size();
    const std::size_t pieces = piece_count(curves, keys_per_thread / 2);
    constexpr std::size_t curves_a_word = 32;
    std::vector<std::size_t> first_key(pieces + 1, 0);
    for_each_piece(
        curves, pieces,
        [&](std::size_t p, std::size_t begin, std::size_t end) {
            std::size_t n = 0;
            for (std::size_t c = begin; c < end; ++c) n += in_chains[c] ? 2 : 0;
            first_key[p + 1] = n;
        },
        curves_a_word);
    std::partial_sum(first_key.begin(), first_key.end(), first_key.begin());
    std::vector<std::uint64_t> keyed(first_key.back());
    EndBits near(2 * curves);
    for_each_piece(
        curves, pieces,
        [&](std::size_t p, std::size_t begin, std::size_t end) {
            std::size_t k = first_key[p];
            for (std::size_t c = begin; c < end; ++c) {
                if (!in_chains[c]) continue;
                for (Index e : {Index(2 * c), Index(2 * c + 1)}) {
                    Point q = end_point(o, e);
                    if (near_side(q.x) || near_side(q.y)) near.set(e);
                    keyed[k++] = cell_number(q.x) << (end_bits + row_bits) |
                                 cell_number(q.y) << end_bits | e;
                }
            }
        },
        curves_a_word);
    // The keys are made in the order of their ends; the cells end below bit 63.
    parallel_radix_sort(keyed, end_bits, end_bits + 2 * row_bits);
    auto cell_of = [&](std::size_t i) { return keyed[i] >> end_bits; };
    auto point_of = [&](std::size_t i) { return end_point(o, Index(keyed[i] & end_mask)); };
    auto end_of = [&](std::size_t i) { return Index(keyed[i] & end_mask); };
    // Two ends meet when they are the same point (even one too far out for its distance to be
    // found) or lie within the tolerance.
    auto meet = [tolerance](const Point& p, const Point& q) {
        return (p.x == q.x && p.y == q.y && p.z == q.z) || distance(p, q) <= tolerance;
    };

    // The run of a cell at or after `from`; the cells asked for through one cursor only grow.
    auto run_of = [&](std::uint64_t wanted, std::size_t& from) {
        while (from < keyed.size() && cell_of(from) < wanted) ++from;
        std::size_t to = from;
        while (to < keyed.size() && cell_of(to) == wanted) ++to;
        return std::pair{from, to};
    };
    constexpr std::uint64_t row = 1, column = std::uint64_t(1) << row_bits;
    constexpr std::uint64_t last_row = column - 1, last_column = (std::uint64_t(1) << 20) - 1;
    // The four neighbours that come before a cell in the sorted order (the cell below, and the
    // three of the column before) and the four that come after it, each found through its own
    // cursor; an empty run where the neighbour lies beyond the grid.
    using Run = std::pair<std::size_t, std::size_t>;
    std::size_t behind[4] = {0, 0, 0, 0}, ahead[4] = {0, 0, 0, 0};
    auto runs_behind = [&](std::uint64_t here, Run(&runs)[4]) {
        const bool has_row_below = (here & last_row) > 0, has_column_before = here >= column;
        for (Run& r : runs) r = {0, 0};
        if (has_column_before && has_row_below) runs[0] = run_of(here - column - row, behind[0]);
        if (has_column_before) runs[1] = run_of(here - column, behind[1]);
        if (has_column_before) runs[2] = run_of(here - column + row, behind[2]);
        if (has_row_below) runs[3] = run_of(here - row, behind[3]);
    };
    auto alone = [&](std::uint64_t here) {
        Run runs[4];
        runs_behind(here, runs);
        for (const Run& r : runs) {
            if (r.first != r.second) return false;
        }
        const bool has_row_above = (here & last_row) < last_row;
        const bool has_column_after = (here >> row_bits) < last_column;
        if (has_row_above) runs[0] = run_of(here + row, ahead[0]);
        if (has_column_after && (here & last_row) > 0) {
            runs[1] = run_of(here + column - row, ahead[1]);
        }
        if (has_column_after) runs[2] = run_of(here + column, ahead[2]);
        if (has_column_after && has_row_above) runs[3] = run_of(here + column + row, ahead[3]);
        for (const Run& r : runs) {
            if (r.first != r.second) return false;
        }
        return true;
    };

    // First the cells that no other cell can meet: a pair in one is noted by its first end for
    // the pass in file order; every other cell is left for the full comparison.
    std::vector<Index> partner(2 * o.curves.size(), npos);
    std::vector<bool> crowded(keyed.size(), false);
    for (std::size_t i = 0; i < keyed.size();) {
        const std::uint64_t here = cell_of(i);
        std::size_t j = i + 1;
        while (j < keyed.size() && cell_of(j) == here) ++j;
        if (j - i <= 2 &&
            ((!near[end_of(i)] && (j - i == 1 || !near[end_of(i + 1)])) || alone(here))) {
            if (j - i == 2)
                partner[std::min(end_of(i), end_of(i + 1))] = std::max(end_of(i), end_of(i + 1));
        } else {
            for (std::size_t k = i; k < j; ++k) crowded[k] = true;
        }
        i = j;
    }

    // Each end is in one pair at most, and every group is still one end: joining a pair that
    // meets makes its second end the parent of its first, and no two pairs share an entry, so
    // the pairs are compared in pieces of the ends on several threads.
    UnionFind groups(2 * o.curves.size());
    for_each_piece(
        partner.size(), piece_count(partner.size(), keys_per_thread),
        [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t e = begin; e < end; ++e) {
                if (partner[e] != npos && meet(end_point(o, Index(e)), end_point(o, partner[e]))) {
                    groups.parent[e] = partner[e];
                }
            }
        });
    partner = std::vector<Index>();

    std::vector<bool> stands(keyed.size(), true);
    auto before = [&](std::uint64_t a, std::uint64_t b) {
        Point p = end_point(o, Index(a & end_mask));
        Point q = end_point(o, Index(b & end_mask));
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        return p.z < q.z;
    };
    auto compare = [&](std::size_t a, std::size_t b) {
        if (distance(point_of(a), point_of(b)) <= tolerance) groups.join(end_of(a), end_of(b));
    };
    std::fill(std::begin(behind), std::end(behind), 0);
    std::size_t asked = 0;  // the ends whose curves have been asked for
    for (std::size_t i = 0; i < keyed.size();) {
        const std::uint64_t here = cell_of(i);
        std::size_t j = i + 1;
        while (j < keyed.size() && cell_of(j) == here) ++j;
        if (!crowded[i]) {
            i = j;
            continue;
        }
        for (; asked < keyed.size() && asked < j + look_ahead; ++asked) {
            if (crowded[asked]) prefetch_curve(o, end_of(asked));
        }
        if (j - i == 2) {
            if (before(keyed[i + 1], keyed[i])) std::swap(keyed[i], keyed[i + 1]);
        } else if (j - i > 2) {
            std::sort(keyed.begin() + std::ptrdiff_t(i), keyed.begin() + std::ptrdiff_t(j), before);
        }
        for (std::size_t k = i + 1; k < j; ++k) {
            Point p = point_of(k), q = point_of(k - 1);
            if (p.x == q.x && p.y == q.y && p.z == q.z) {
                groups.join(end_of(k), end_of(k - 1));
                stands[k] = false;
            }
        }
        for (std::size_t a = i; a < j; ++a) {
            if (!stands[a]) continue;
            const double x = point_of(a).x;
            for (std::size_t b = a + 1; b < j && point_of(b).x - x <= tolerance; ++b) {
                if (stands[b]) compare(a, b);
            }
        }
        // The neighbours before this cell are crowded too, already sorted and with their
        // duplicates marked.
        Run runs[4];
        runs_behind(here, runs);
        // Only ends near the sides of their cells can meet across them.
        for (auto [from, to] : runs) {
            for (std::size_t b = from; b < to; ++b) {
                if (!stands[b] || !near[end_of(b)]) continue;
                for (std::size_t a = i; a < j; ++a) {
                    if (stands[a] && near[end_of(a)]) compare(a, b);
                }
            }
        }
        i = j;
    }
    return groups;
}

// Numbers the junctions in the order their first end appears, and lists their ends.
void number_junctions(Outline& o, const std::vector<bool>& in_chains, UnionFind& groups,
                      const std::vector<bool>& arc) {
    const std::size_t ends = 2 * o.curves.size();
    o.end_junction.assign(ends, npos);
    for (Index e = 0; e < ends; ++e) {
        if (in_chains[e / 2]) o.end_junction[e] = groups.find(e);
    }
    // The groups are found: their array now maps a group to its junction.
    std::vector<Index>& junction_of_root = groups.parent;
    std::fill(junction_of_root.begin(), junction_of_root.end(), npos);
    Index count = 0;
    for (Index& j : o.end_junction) {
        if (j == npos) continue;
        if (junction_of_root[j] == npos) junction_of_root[j] = count++;
        j = junction_of_root[j];
    }
    Places p = group_ends(o.end_junction, count);
    o.junction_start = std::move(p.start);
    o.junction_list = std::move(p.list);
    o.junction_shared.assign(count, npos);
    for (Index j = 0; j < count; ++j) {
        o.junction_shared[j] = o.junction_list[o.junction_start[j]];
        for (Index k = o.junction_start[j]; k < o.junction_start[j + 1]; ++k) {
            if (arc[o.junction_list[k] / 2]) {
                o.junction_shared[j] = o.junction_list[k];
                break;
            }
        }
    }
}

// Junctions below this many a thread are classified on one.
constexpr std::size_t junctions_per_thread = 65536;

// Loose ends, branch points and the corners of the junctions of two ends. A large outline's
// junctions are classified in pieces, one thread each, and what the pieces find is put
// together in their order.
std::vector<Index> classify_junctions(Outline& o) {
    struct Found {
        std::vector<Index> loose;
        std::vector<std::size_t> branches;
        std::vector<Corner> corners;
    };
    const std::size_t junctions = o.junction_count();
    const std::size_t pieces = piece_count(junctions, junctions_per_thread);
    std::vector<Found> found(pieces);
    for_each_piece(junctions, pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
        Found& f = found[p];
        for (Index j = static_cast<Index>(begin); j < end; ++j) {
            const Index first = o.junction_start[j];
            const std::size_t n = o.junction_start[j + 1] - first;
            if (j + look_ahead < junctions) {
                const Index ahead = o.junction_start[j + look_ahead];
                for (Index k = ahead;
                     k < std::min<Index>(ahead + 2, o.junction_start[j + look_ahead + 1]); ++k) {
                    prefetch_curve(o, o.junction_list[k]);
                }
            }
            if (n == 1) f.loose.push_back(j);
            if (n > 2) f.branches.push_back(j);
            if (n == 2) {
                const Index a = o.junction_list[first], b = o.junction_list[first + 1];
                double turn = turn_between(leaving_direction(o.curves[a / 2], a % 2),
                                           leaving_direction(o.curves[b / 2], b % 2));
                if (!(turn <= corner_tolerance)) {
                    f.corners.push_back(
                        Corner{end_ref(o, a), end_ref(o, b), o.junction_point(j), turn});
                }
            }
        }
    });
    std::vector<Index> loose;
    for (const Found& f : found) {
        loose.insert(loose.end(), f.loose.begin(), f.loose.end());
        o.branches.insert(o.branches.end(), f.branches.begin(), f.branches.end());
        o.corners.insert(o.corners.end(), f.corners.begin(), f.corners.end());
    }
    return loose;
}

// Pairs the loose ends nearest first; each pair is one gap in the outline.
void pair_gaps(Outline& o, const std::vector<Index>& loose) {
    auto first_end = [&](Index j) { return o.junction_list[o.junction_start[j]]; };
    if (loose.size() > max_paired_ends) {
        for (Index j : loose) o.loose_ends.push_back(end_ref(o, first_end(j)));
        return;
    }
    struct Candidate {
        double distance;
        std::size_t a, b;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < loose.size(); ++i) {
        for (std::size_t k = i + 1; k < loose.size(); ++k) {
            candidates.push_back(
                {distance(o.junction_point(loose[i]), o.junction_point(loose[k])), i, k});
        }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
    std::vector<bool> used(loose.size(), false);
    for (const Candidate& c : candidates) {
        if (used[c.a] || used[c.b]) continue;
        used[c.a] = used[c.b] = true;
        o.gaps.push_back(Gap{end_ref(o, first_end(loose[c.a])), end_ref(o, first_end(loose[c.b])),
                             o.junction_point(loose[c.a]), o.junction_point(loose[c.b]),
                             c.distance});
    }
    for (std::size_t i = 0; i < loose.size(); ++i) {
        if (!used[i]) o.loose_ends.push_back(end_ref(o, first_end(loose[i])));
    }
    std::stable_sort(o.gaps.begin(), o.gaps.end(), [](const Gap& x, const Gap& y) {
        return std::min(x.a.record, x.b.record) < std::min(y.a.record, y.b.record);
    });
}

// Counts the upward crossings of the middle radius band along one chain, with hysteresis so
// that wobbles near the band do not count twice. `radii(f)` calls f with each radius along the
// chain in order. A closed chain is counted from its first point below the band, round to it,
// so that a tooth that straddles the start is counted once.
template <class Radii>
int count_rises(const Radii& radii, double low, double high, bool cyclic) {
    bool up = false;
    int rises = 0;
    auto step = [&](double r) {
        if (!up && r > high) {
            up = true;
            ++rises;
        } else if (up && r < low) {
            up = false;
        }
    };
    if (!cyclic) {
        bool first = true;
        radii([&](double r) {
            if (first) {
                up = r > high;
                rises = up ? 1 : 0;
                first = false;
            } else {
                step(r);
            }
            return true;
        });
        return rises;
    }
    std::size_t start = 0, position = 0;
    bool found = false;
    radii([&](double r) {
        if (r < low) {
            start = position;
            found = true;
            return false;
        }
        ++position;
        return true;
    });
    if (!found) return 0;
    position = 0;
    radii([&](double r) {
        if (position++ > start) step(r);
        return true;
    });
    position = 0;
    radii([&](double r) {
        if (position > start) return false;
        ++position;
        step(r);
        return true;
    });
    return rises;
}

// Teeth: each rise of the outline from the root band to the tip band is one tooth. Counted
// along the chains with every gap bridged, so that a gap does not split a tooth in two. The
// radii along a piece are those of its ends and of the places where it turns (`turns`, by
// curve number).
int count_teeth(const Outline& o, const std::vector<Index>& pieces,
                const std::vector<std::pair<Index, double>>& turns_) {
    int teeth = 0;
    double span = o.largest_radius - o.smallest_radius;
    if (span > 1e-6 * o.largest_radius) {
        std::vector<Chain> bridged_chains;
        std::vector<Index> bridged_pieces;
        const std::vector<Chain>* chains = &o.chains;
        const std::vector<Index>* chain_pieces = &pieces;
        if (!o.gaps.empty()) {
            UnionFind bridged(o.junction_count());
            for (const Gap& g : o.gaps) {
                bridged.join(static_cast<Index>(*o.junction_of(g.a.record, g.a.at_end)),
                             static_cast<Index>(*o.junction_of(g.b.record, g.b.at_end)));
            }
            std::vector<Index> place_of = o.end_junction;
            for (Index& p : place_of) p = p == npos ? p : bridged.find(p);
            Places places = group_ends(place_of, o.junction_count());
            walk_chains(PlaceView{places.start, places.list}, place_of, o.curves.size(),
                        bridged_chains, bridged_pieces);
            chains = &bridged_chains;
            chain_pieces = &bridged_pieces;
        }
        const double low = o.smallest_radius + 0.25 * span;
        const double high = o.smallest_radius + 0.75 * span;
        for (const Chain& chain : *chains) {
            auto radii = [&](auto&& f) {
                for (std::size_t k = chain.first; k < chain.first + chain.count; ++k) {
                    if (k + look_ahead < chain.first + chain.count) {
                        prefetch_curve(o, (*chain_pieces)[k + look_ahead]);
                    }
                    const Index e = (*chain_pieces)[k];
                    const Index c = e / 2;
                    const bool reversed = e % 2 == 1;
                    const CurveInfo& info = o.curves[c];
                    auto first = turns_.end(), last = turns_.end();
                    if (info.turns) {
                        first = std::lower_bound(
                            turns_.begin(), turns_.end(), c,
                            [](const std::pair<Index, double>& t, Index v) { return t.first < v; });
                        last = first;
                        while (last != turns_.end() && last->first == c) ++last;
                    }
                    if (!f(length(reversed ? info.end : info.start))) return;
                    if (reversed) {
                        for (auto t = last; t != first;) {
                            if (!f((--t)->second)) return;
                        }
                    } else {
                        for (auto t = first; t != last; ++t) {
                            if (!f(t->second)) return;
                        }
                    }
                    if (!f(length(reversed ? info.start : info.end))) return;
                }
            };
            teeth += count_rises(radii, low, high, chain.closed);
        }
    }
    return teeth;
}

}  // namespace

bool Outline::closed() const {
    return curve_count > degenerate.size() && gaps.empty() && loose_ends.empty() &&
           branches.empty();
}

std::optional<std::size_t> Outline::curve_of(std::size_t record) const {
    std::size_t lo = 0, hi = curves.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (curves[mid].record < record) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < curves.size() && curves[lo].record == record) return lo;
    return std::nullopt;
}

std::optional<std::size_t> Outline::junction_of(std::size_t record, bool at_end) const {
    std::optional<std::size_t> c = curve_of(record);
    if (!c || end_junction.empty()) return std::nullopt;
    Index j = end_junction[2 * *c + (at_end ? 1 : 0)];
    if (j == npos) return std::nullopt;
    return j;
}

Point Outline::junction_point(std::size_t junction) const {
    return end_point(*this, junction_list[junction_start[junction]]);
}

std::vector<EndRef> Outline::junction_ends(std::size_t junction) const {
    std::vector<EndRef> ends;
    for (Index k = junction_start[junction]; k < junction_start[junction + 1]; ++k) {
        ends.push_back(end_ref(*this, junction_list[k]));
    }
    return ends;
}

Point Outline::shared_end(std::size_t c, bool at_end) const {
    const Index e = static_cast<Index>(2 * c + (at_end ? 1 : 0));
    if (curves[c].type == arc_record || end_junction.empty() || end_junction[e] == npos) {
        return end_point(*this, e);
    }
    return end_point(*this, junction_shared[end_junction[e]]);
}

void OutlineBuilder::add(std::size_t index, const Record& r) {
    if (curve_facts(r, facts_)) add(index, r, facts_);
}

void OutlineBuilder::add(std::size_t index, const Record& r, const CurveFacts& facts) {
    if (o_.curves.size() >= max_curves || index >= npos) {
        throw FormatError(r.offset, "more than " + std::to_string(max_curves) +
                                        " curve records, too many to join into an outline");
    }
    CurveInfo c;
    c.start = facts.ends.start;
    c.end = facts.ends.end;
    if (const Arc* a = std::get_if<Arc>(&r.body); a && arc_end_) {
        c.start = arc_end_(*a, false);
        c.end = arc_end_(*a, true);
    }
    c.start_direction = Direction(facts.ends.start_direction);
    c.end_direction = Direction(facts.ends.end_direction);
    c.offset = r.offset;
    c.record = static_cast<Index>(index);
    c.type = r.type;
    c.layer = r.layer;
    c.color = r.color;
    c.turns = !facts.turns.empty();

    const Index number = static_cast<Index>(o_.curves.size());
    if (number == 0) o_.smallest_radius = facts.radii.smallest;
    o_.smallest_radius = std::min(o_.smallest_radius, facts.radii.smallest);
    o_.largest_radius = std::max(o_.largest_radius, facts.radii.largest);
    for (double v : facts.turns) turns_.push_back({number, v});
    for (const Point& p : {c.start, c.end}) {
        extent_ = std::max({extent_, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        ends_box_.add(p);
    }
    ends_box_.add(facts.box);
    o_.curves.push_back(c);
    reach_.push_back(rounded_up(facts.reach));
    arc_.push_back(r.type == arc_record);
    ++o_.curve_count;
}

Outline OutlineBuilder::finish() {
    Outline o = std::move(o_);
    o_ = Outline{};
    if (o.curve_count == 0) return o;
    o.join_tolerance = join_tolerance_for(o.largest_radius, extent_, ends_box_);

    std::vector<bool> in_chains = leave_out_points(o, reach_);
    reach_ = BlockArray<float>();
    {
        UnionFind groups = join_ends(o, in_chains, extent_);
        number_junctions(o, in_chains, groups, arc_);
    }
    arc_ = std::vector<bool>();
    std::vector<Index> loose = classify_junctions(o);
    pair_gaps(o, loose);

    std::vector<Index> pieces;
    walk_chains(PlaceView{o.junction_start, o.junction_list}, o.end_junction, o.curves.size(),
                o.chains, pieces);
    o.pieces.reserve(pieces.size());
    // Records are numbered as their curves when the file holds nothing else (the numbers only
    // grow, and the last curve's is its own), and need not be looked up then.
    const bool records_are_curves = o.curves[o.curves.size() - 1].record == o.curves.size() - 1;
    for (Index e : pieces) {
        o.pieces.push_back(
            ChainPiece{records_are_curves ? e / 2 : o.curves[e / 2].record, e % 2 == 1});
    }

    o.tooth_count = count_teeth(o, pieces, turns_);
    turns_.clear();
    extent_ = 0;
    ends_box_ = Box{};
    return o;
}

double join_tolerance_for(double radius, double extent, const Box& box) {
    double tolerance = 1e-9 * std::max(radius, extent);
    const double size = box.empty() ? 0.0 : std::max(box.x1 - box.x0, box.y1 - box.y0);
    if (tolerance > 1e-4 * size) {
        const double rounding = 2 * (std::nextafter(extent, INFINITY) - extent);
        tolerance = std::max(1e-4 * size, rounding);
    }
    return tolerance;
}

Outline analyse_outline(const Drawing& d, ArcEndFunction arc_end) {
    OutlineBuilder builder(arc_end);
    for (std::size_t i = 0; i < d.records.size(); ++i) builder.add(i, d.records[i]);
    return builder.finish();
}

}  // namespace dsn
