// The outline of a drawing: its curve records joined end to end into chains by matching end
// points, whether every chain closes, the gaps between ends that do not meet, the corners where
// the direction of travel jumps, the radii from the gear centre and the number of teeth.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// One end of a curve record: the index of the record in Drawing::records and which end.
struct EndRef {
    std::size_t record = 0;
    bool at_end = false;  // false: the start, true: the end
};

// A place where curve ends meet (within the join tolerance).
struct Junction {
    Point point;  // the first end that reached it
    std::vector<EndRef> ends;
};

// Two loose ends, paired nearest first.
struct Gap {
    EndRef a, b;
    Point point_a, point_b;
    double distance = 0;
};

// A junction of two ends where the outline turns instead of running on smoothly.
struct Corner {
    EndRef a, b;
    Point point;
    double turn = 0;  // radians, 0 for a smooth join, pi for a cusp
};

// One piece of a chain: a curve record, run forwards or backwards.
struct ChainPiece {
    std::size_t record = 0;
    bool reversed = false;
};

struct Chain {
    std::vector<ChainPiece> pieces;
    bool closed = false;
};

struct Outline {
    std::size_t curve_count = 0;
    double smallest_radius = 0, largest_radius = 0;
    // Ends closer than this meet: a billionth of the outside radius, far below anything a
    // drawing shows and far above the rounding of points the generator writes twice.
    double join_tolerance = 0;
    std::vector<Junction> junctions;
    std::vector<Chain> chains;
    std::vector<Gap> gaps;
    std::vector<EndRef> loose_ends;       // free ends that could not be paired into a gap
    std::vector<std::size_t> branches;    // junctions where more than two ends meet
    std::vector<std::size_t> degenerate;  // records of no extent, left out of the chains
    std::vector<Corner> corners;
    int tooth_count = 0;

    // Every chain closes: there is at least one curve, no gap, no loose end and no branch.
    bool closed() const;
    bool tangent_continuous() const { return closed() && corners.empty(); }

    // The junction at one end of a curve record; empty for records that are not in the chains.
    std::optional<std::size_t> junction_of(std::size_t record, bool at_end) const;

    // Per record: the junctions of its start and end (npos when it has none).
    std::vector<std::size_t> start_junction, end_junction;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

// A turn below a microradian at a join is invisible at any drawing scale and is what fitting a
// fillet to a spline leaves behind; anything more is a corner.
inline constexpr double corner_tolerance = 1e-6;

Outline analyse_outline(const Drawing& d);

}  // namespace dsn
