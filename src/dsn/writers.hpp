// Conversions of a design file into drawings for other programs: SVG, DXF and a PNG preview,
// with the shared pieces they need: the readings of a file, what a first reading gathers (the
// survey: counts, layers, bounds and the outline), the colours of the sixteen colour indices and
// their DXF colour numbers, drawing units, and text output. A writer reads the file record by
// record, as often as it needs, so its memory does not grow with the records it writes.
// Sources: writers.cpp (the shared pieces), svg.cpp, dxf.cpp, json.cpp; the PNG writer is in
// png.hpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dsn/outline.hpp"
#include "dsn/part_kind.hpp"
#include "dsn/reader.hpp"

namespace dsn {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The colour of a colour index 0 to 15, as the gear dialog names them ("0 - Black" to
// "15 - White"); indices outside that range draw black.
Rgb color_rgb(std::uint8_t index);
// "Black", "Dark Blue", ... "White"; "Unknown" outside 0 to 15.
const char* color_name(std::uint8_t index);
// The DXF colour number (ACI) of the same colour.
int color_aci(std::uint8_t index);

// The unit a drawing's lengths are in: inches when the diametral pitch is in teeth per inch,
// millimetres when it is given as 1 / module.
enum class Units { inches, millimetres, centimetres };
// "in", "mm", "cm": the SVG length units and the names --units takes.
const char* unit_suffix(Units u);
std::optional<Units> units_named(std::string_view name);
// The DXF $INSUNITS code: 1 inches, 4 millimetres, 5 centimetres.
int dxf_units_code(Units u);
// The length of one unit in metres.
double metres_per_unit(Units u);

// One reading of a design file after another, each from its first record to its last.
class RecordPasses {
  public:
    virtual ~RecordPasses() = default;
    using Visit = std::function<void(std::size_t index, const Record& record)>;
    // Reads the file once: returns its header after calling `visit` for every record in file
    // order. Throws FormatError or std::system_error.
    virtual Header read(const Visit& visit) = 0;
};

// A drawing in memory.
class DrawingPasses : public RecordPasses {
  public:
    explicit DrawingPasses(const Drawing& d) : d_(d) {}
    Header read(const Visit& visit) override;

  private:
    const Drawing& d_;
};

// A design file read from a stream. A plain file is read again from its start; any other input
// (a pipe, a device) is copied during the first reading into `spool`, a temporary file that the
// caller owns, and read again from there. Without a spool, `in` must be a plain file.
class StreamPasses : public RecordPasses {
  public:
    StreamPasses(std::FILE* in, std::string name, std::FILE* spool = nullptr)
        : in_(in), name_(std::move(name)), spool_(spool) {}
    Header read(const Visit& visit) override;

  private:
    std::FILE* in_;
    std::string name_;
    std::FILE* spool_;
    int passes_ = 0;
};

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

// Text a writer makes, gathered in a buffer and passed on to a stream in large pieces, or kept
// in a string.
class TextOut {
  public:
    explicit TextOut(std::FILE* to) : file_(to) {}
    explicit TextOut(std::string& to) : string_(&to) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    ~TextOut() { flush(); }

    TextOut& operator<<(std::string_view s) {
        buffer_ += s;
        if (buffer_.size() >= block) flush();
        return *this;
    }
    // The shortest form that reads back as the same double.
    TextOut& operator<<(double v);
    TextOut& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
    TextOut& operator<<(std::size_t v) { return *this << std::string_view(std::to_string(v)); }
    // Passes the buffer on; false when the stream has failed.
    bool flush();

  private:
    // The text goes to the file in blocks of about a megabyte: few writes, little memory.
    static constexpr std::size_t block = 1 << 20;
    std::FILE* file_ = nullptr;
    std::string* string_ = nullptr;
    std::string buffer_;
};

struct SvgOptions {
    bool circles = false;                // draw the outside, root, base and pitch circles
    std::optional<double> pitch_radius;  // the pitch circle, when known
    std::optional<double> base_radius;   // overrides the base circle found from the flanks
    Units units = Units::inches;
};
// `s` from survey(passes) without an arc-end rule.
void write_svg(RecordPasses& passes, const Survey& s, const SvgOptions& options, TextOut& out);
std::string to_svg(const Drawing& d, const SvgOptions& options);

// Where a CAD program puts the end of an ARC entity: at its written angle on its circle. The
// survey for write_dxf takes it as its arc-end rule.
Point dxf_arc_end(const Arc& a, bool at_end);
void write_dxf(RecordPasses& passes, const Survey& s, Units units, TextOut& out);
std::string to_dxf(const Drawing& d, Units units = Units::inches);

// The base circle found from the involute flanks: for a point of an involute, the component of
// the radius vector along the unit tangent equals the base radius, and the radial foot below the
// base circle gives less; so the largest such component over the spline nodes. Empty without
// splines.
std::optional<double> involute_base_radius(const Drawing& d);
void add_involute_base_radius(const Spline& s, std::optional<double>& base);

std::optional<Bounds> curve_bounds(const Drawing& d);

// Format a double in the C locale in its shortest form that reads back as the same value.
std::string exact(double v);

// The drawing as JSON lines: the header first (kind "header"), then one object per record in
// file order with its kind ("layer_name", "point", "line", "arc", "spline"), its header bytes
// and its fields; points as [x, y, z]; every double reads back to the same bits.
std::string json_header_line(const Header& h);
std::string json_record_line(const Record& r);
std::string to_json_lines(const Drawing& d);

}  // namespace dsn
