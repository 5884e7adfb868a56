// Whether an outline is a simple ring: no piece of it crosses, touches or runs back along another
// or itself. The curves are flattened into polylines fine enough for the scale of the drawing,
// their ends drawn at the junctions where they meet, and the polyline edges are swept once from
// left to right (each edge compared only with its neighbours above and below the sweep line), so
// the cost grows as n log n with the edges, also for gears of tens of thousands of teeth. A ring
// that winds once round the origin with its polar angle rising (or falling) at every vertex, as
// a gear whose flanks are the involute alone does, is proven simple by one walk round it first.
// The check needs only how the outline's ends are joined, so the rest of the outline can be let
// go before it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dsn/outline.hpp"
#include "dsn/passes.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// How the curves of an outline are joined: which junction each end belongs to (none for the
// curves left out) and the ends of each junction, as the outline lists them.
struct OutlineJoins {
    double join_tolerance = 0;
    std::vector<std::uint32_t> end_junction, junction_start, junction_list;
};
// Moves them out of the outline, which keeps everything else.
OutlineJoins take_joins(Outline& o);

// A point of the drawing plane.
struct PlanePoint {
    double x, y;
};

// One of the records where the outline is not simple.
struct ContactRecord {
    std::size_t record = 0, offset = 0;
    std::uint8_t type = 0;
};

// A place where the outline is not simple.
struct SelfContact {
    enum Kind {
        crossing,  // two pieces cross or touch away from the junctions that join them
        fold,      // the outline turns back and runs along itself
    } kind = crossing;
    ContactRecord a, b;  // the records there; one record twice when it is alone
    Point point;
};

// Flattens the curves of a further reading of the file, record by record in file order, against
// the joins of the outline that the first reading found, then sweeps them.
class SimplicityCheck {
  public:
    explicit SimplicityCheck(OutlineJoins joins);
    // Throws FormatError when the file no longer has the curves the first reading found.
    void add(std::size_t index, const Record& r);
    // The first place found where the outline is not simple, or none.
    std::optional<SelfContact> finish();

  private:
    OutlineJoins joins_;
    double chord_tolerance_;
    std::size_t curves_ = 0;
    BlockArray<PlanePoint> v_;                    // polyline vertices, curve by curve
    std::vector<std::uint32_t> first_;            // per curve in the chains: its first vertex
    std::vector<std::uint32_t> curve_;            // per curve in the chains: its curve number
    std::vector<std::uint32_t> record_;           // per curve in the chains: its record number
    std::vector<std::uint32_t> junction_vertex_;  // per junction: its vertex
    std::vector<PlanePoint> buffer_;              // scratch: one curve's vertices
    std::vector<double> parameters_;              // scratch
};

// The check over a further reading; the records of a contact found are then read once more for
// their offsets and kinds.
std::optional<SelfContact> find_self_contact(RecordPasses& passes, OutlineJoins joins);
// The same on a drawing in memory and a copy of its outline's joins.
std::optional<SelfContact> find_self_contact(const Drawing& d, const Outline& o);

}  // namespace dsn
