// The outline of a drawing: its curve records joined end to end into chains by matching end
// points, whether every chain closes, the gaps between ends that do not meet, the corners where
// the direction of travel jumps, the radii from the gear centre and the number of teeth. The
// records are taken one at a time, in file order, and only what the joining needs is kept of
// each: its two ends and the directions there, in compact arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// One end of a curve record: the index of the record in the file and which end.
struct EndRef {
    std::size_t record = 0;
    bool at_end = false;  // false: the start, true: the end
};

// Two loose ends, paired nearest first.
struct Gap {
    EndRef a, b;
    Point point_a, point_b;
    double distance = 0;
};

// A place where two ends meet and the outline turns instead of running on smoothly.
struct Corner {
    EndRef a, b;
    Point point;
    double turn = 0;  // radians, 0 for a smooth join, pi for a cusp
};

// One piece of a chain: a curve record (its index in the file), run forwards or backwards.
struct ChainPiece {
    std::uint32_t record = 0;
    bool reversed = false;
};

// A run of pieces in Outline::pieces, each ending where the next begins.
struct Chain {
    std::size_t first = 0, count = 0;
    bool closed = false;
};

// A unit direction, kept in single precision: its rounding (a few parts in 10^8) turns it by
// less than a tenth of the corner tolerance.
struct Direction {
    float x = 0, y = 0, z = 0;
    Direction() = default;
    explicit Direction(const Point& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}
    Point point() const { return {x, y, z}; }
};

// What the outline keeps of one curve record.
struct CurveInfo {
    Point start, end;  // for arcs, where the writer that asked for the outline draws them
    Direction start_direction, end_direction;  // of travel, start to end
    std::uint32_t record = 0;                  // index of the record in the file
    std::uint8_t type = 0, layer = 0, color = 0;
    bool turns = false;      // whether the curve turns between moving outwards and inwards
    std::size_t offset = 0;  // of the record in the file
};

// An array that grows in blocks of fixed size: appending never copies what is there beyond
// the first block, and the memory it takes grows with its length, not in doublings. The first
// block starts small and doubles up to the full size, so that a small drawing takes little.
template <class T>
class BlockArray {
  public:
    static constexpr std::size_t block = 8192;
    static constexpr std::size_t first_block = 256;
    static_assert(block % first_block == 0 &&
                      (block / first_block & (block / first_block - 1)) == 0,
                  "the first block doubles exactly up to a whole block");
    void push_back(const T& v) {
        if (size_ % block == 0) {
            blocks_.emplace_back();
            blocks_.back().reserve(size_ == 0 ? first_block : block);
        }
        blocks_.back().push_back(v);
        ++size_;
    }
    const T& operator[](std::size_t i) const { return blocks_[i / block][i % block]; }
    T& operator[](std::size_t i) { return blocks_[i / block][i % block]; }
    std::size_t size() const { return size_; }

  private:
    std::vector<std::vector<T>> blocks_;
    std::size_t size_ = 0;
};

// The point at which a writer draws an end of an arc, by its own format's rule (an arc end is
// implied by its centre, radius and angles in some formats and cannot be moved).
using ArcEndFunction = Point (*)(const Arc& a, bool at_end);

struct Outline {
    std::size_t curve_count = 0;
    double smallest_radius = 0, largest_radius = 0;
    // Ends closer than this meet: a billionth of the outside radius, far below anything a
    // drawing shows and far above the rounding of points the generator writes twice.
    double join_tolerance = 0;
    std::vector<Chain> chains;
    std::vector<ChainPiece> pieces;  // of all chains, chain by chain
    std::vector<Gap> gaps;
    std::vector<EndRef> loose_ends;       // free ends that could not be paired into a gap
    std::vector<std::size_t> branches;    // junctions where more than two ends meet
    std::vector<std::size_t> degenerate;  // records of no extent, left out of the chains
    std::vector<Corner> corners;
    int tooth_count = 0;

    // Every chain closes: there is at least one curve, no gap, no loose end and no branch.
    bool closed() const;
    bool tangent_continuous() const { return closed() && corners.empty(); }

    std::span<const ChainPiece> pieces_of(const Chain& c) const {
        return std::span<const ChainPiece>(pieces).subspan(c.first, c.count);
    }

    // Places where ends meet (within the join tolerance), numbered in the order their first end
    // appears in the file.
    std::size_t junction_count() const {
        return junction_start.empty() ? 0 : junction_start.size() - 1;
    }
    // The junction at one end of a curve record; empty for records that are not in the chains.
    std::optional<std::size_t> junction_of(std::size_t record, bool at_end) const;
    // The first end that reached a junction, and where it lies.
    Point junction_point(std::size_t junction) const;
    std::vector<EndRef> junction_ends(std::size_t junction) const;

    // The curves, in file order, and the curve of a record (empty for records that are no curve).
    const CurveInfo& curve(std::size_t c) const { return curves[c]; }
    std::optional<std::size_t> curve_of(std::size_t record) const;
    bool is_degenerate(std::size_t c) const { return !in_chains(c); }
    bool in_chains(std::size_t c) const { return end_junction[2 * c] != npos; }

    // The point at which an end of curve c is drawn: ends that meet are drawn at one point, that
    // of the junction's arc end when it has one (an arc end cannot be moved), else that of its
    // first end; the ends of an arc stay where the arc puts them.
    Point shared_end(std::size_t c, bool at_end) const;

    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // The compact arrays behind the above. End e is end (e % 2) of curve e / 2.
    BlockArray<CurveInfo> curves;
    std::vector<std::uint32_t> end_junction;  // per end: its junction, or npos
    std::vector<std::uint32_t>
        junction_start;  // junction j's ends: junction_list[start[j]..start[j + 1])
    std::vector<std::uint32_t> junction_list;    // end numbers, junction by junction
    std::vector<std::uint32_t> junction_shared;  // per junction: the end it is drawn at
};

// A turn below a microradian at a join is invisible at any drawing scale and is what fitting a
// fillet to a spline leaves behind; anything more is a corner.
inline constexpr double corner_tolerance = 1e-6;

// The most curve records an outline takes: eight times those of the largest gear the generator
// makes (65535 teeth), and about 600 MB of memory. An input with more, a stream that never ends
// for one, is refused rather than allowed to take all memory.
inline constexpr std::size_t max_curves = 4194304;

// Joins records into an outline as they are read: add each record in file order, then finish.
class OutlineBuilder {
  public:
    // With `arc_end`, the ends of arcs are taken where that writer draws them.
    explicit OutlineBuilder(ArcEndFunction arc_end = nullptr) : arc_end_(arc_end) {}

    // Takes record number `index` of the file. Throws FormatError beyond max_curves curves.
    void add(std::size_t index, const Record& r);
    // The same, for a curve record whose facts the caller has found (curve_facts).
    void add(std::size_t index, const Record& r, const CurveFacts& facts);
    Outline finish();

  private:
    Outline o_;
    ArcEndFunction arc_end_;
    double extent_ = 0;
    CurveFacts facts_;
    // The radii where curves turn between moving outwards and inwards, (curve, radius) in curve
    // order: few, since most pieces of a gear run one way only.
    std::vector<std::pair<std::uint32_t, double>> turns_;
    Box ends_box_;  // of the curves, and of their ends as the outline takes them
    // Kept beside the curves, for the passes over all of them that need only these: how far
    // each curve gets from its start (rounded up), and which curves are arcs.
    BlockArray<float> reach_;
    std::vector<bool> arc_;
};

// The join tolerance of an outline whose largest distance from the origin is `radius`, whose
// ends lie at most `extent` from it along any axis, and whose curves lie within `box`: a
// billionth of the larger of the two, as a gear about the origin needs; but no more than a
// ten-thousandth of the outline's own size, so that a drawing far from the origin is not
// swallowed whole, and no less than two units in the last place of its largest coordinate,
// below which points cannot be told apart.
double join_tolerance_for(double radius, double extent, const Box& box);

Outline analyse_outline(const Drawing& d, ArcEndFunction arc_end = nullptr);

}  // namespace dsn
