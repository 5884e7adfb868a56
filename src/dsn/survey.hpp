// What a first reading of a design file gathers for `dsn info` and the writers: counts, layers
// and their names, bounds and the outline; and the checks that a further reading still meets
// the same file and that the drawing can be drawn at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dsn/outline.hpp"
#include "dsn/part_kind.hpp"
#include "dsn/passes.hpp"
#include "dsn/reader.hpp"

namespace dsn {

// Layer numbers and their names, gathered record by record: the names of the layer-name
// records; "0" for layer 0 and "Layer N" for a numbered layer that has no name record. Names are
// made safe for DXF and XML: characters outside printable ASCII and those a DXF layer name may
// not hold become '_'; when two layers would get the same name, the later one gets its number
// appended.
class LayerTable {
  public:
    void add(const Record& r);
    std::map<std::uint8_t, std::string> names() const;
    // The colour index of a layer's first layer-name record.
    std::optional<std::uint8_t> color(std::uint8_t layer) const;

  private:
    std::vector<std::pair<std::uint8_t, std::string>> named_;  // in file order, first per layer
    std::optional<std::uint8_t> colors_[256];
    std::vector<std::uint8_t> order_;  // layers in the order they first appear
    bool seen_[256] = {};
};
std::map<std::uint8_t, std::string> layer_names(const Drawing& d);

// The bounding box of the curves in the plane (their projection on z = 0); empty without curves.
struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What one reading of a file gathers for info and the writers.
struct Survey {
    Header header;
    std::size_t record_count = 0;
    std::map<std::uint8_t, std::size_t> records_by_type, curves_by_color, curves_by_layer;
    LayerTable layers;
    Box box;                            // of the curves, exact
    bool derived_finite = true;         // every point a writer derives from the curves is finite
    std::optional<double> base_radius;  // see involute_base_radius
    Outline outline;
    PartFacts part;  // a rack or an internal gear, when the drawing is one
    // Curves written into drawings: those that have an extent, layer by layer.
    std::size_t exported_count() const { return outline.curve_count - outline.degenerate.size(); }
    std::map<std::uint8_t, std::size_t> exported_by_layer;
};

// Reads the file once. With `arc_end`, the outline takes the ends of arcs where that writer
// draws them. Throws what the reading throws.
Survey survey(RecordPasses& passes, ArcEndFunction arc_end = nullptr);

// Follows the curve records of a further reading of a file against those of the survey's: the
// curve number of each, and a FormatError when the file is no longer what the first reading
// found (it changed while it was read).
class CurveCursor {
  public:
    explicit CurveCursor(const Outline& o) : o_(o) {}
    std::size_t take(std::size_t index, const Record& r);
    void finish() const;

  private:
    const Outline& o_;
    std::size_t next_ = 0;
};

// Thrown by a writer, before it writes anything, when the numbers it would write are not all
// finite: a drawing so large that its size, or a point derived from it, overflows.
class TooLarge : public std::runtime_error {
  public:
    TooLarge() : std::runtime_error("the drawing is too large to draw") {}
};

// Throws TooLarge when the writers could not draw what the survey found: a number they derive
// overflows, or the curves have an extent and yet none is drawn, every one too small to be told
// from a point that far from the origin (the picture would come out empty).
void check_drawable(const Survey& s);

std::optional<Bounds> curve_bounds(const Drawing& d);

}  // namespace dsn
