// Pieces shared by the SVG, DXF and PNG writers: colours, units, the readings of a file, layer
// names, the survey of a first reading, text output and the exact printing of numbers.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include "dsn/writers.hpp"

namespace dsn {

namespace {

// Supplies what the drawing writers share, built around reading the same records more than once. A
// RecordPasses hands records one by one to a visitor; survey() makes the first such reading and
// feeds each record to the layer table and each curve to the outline builder and the part survey.
// check_drawable() then judges the result, and a further reading goes through CurveCursor, which
// matches its curves in order against the surveyed outline. Colour, unit and layer lookups supply
// attributes, and TextOut buffers the text on its way to a file or a string.
struct ColorEntry {
    const char* name;
    Rgb rgb;
    int aci;
};

// The sixteen colours of the gear dialog's colour list. The DXF numbers: the six full colours
// and the two greys have their own numbers; the dark colours are the half-intensity shade of the
// same hue; black is 7, which CAD programs draw black on a white sheet (and white on a dark
// screen), and white is 255, the palette's fixed white.
constexpr ColorEntry colors[16] = {
    {"Black", {0, 0, 0}, 7},
    {"Dark Blue", {0, 0, 128}, 174},
    {"Dark Green", {0, 128, 0}, 94},
    {"Dark Cyan", {0, 128, 128}, 134},
    {"Dark Red", {128, 0, 0}, 14},
    {"Dark Purple", {128, 0, 128}, 214},
    {"Dark Yellow", {128, 128, 0}, 54},
    {"Light Grey", {192, 192, 192}, 9},
    {"Dark Grey", {128, 128, 128}, 8},
    {"Blue", {0, 0, 255}, 5},
    {"Green", {0, 255, 0}, 3},
    {"Cyan", {0, 255, 255}, 4},
    {"Red", {255, 0, 0}, 1},
    {"Purple", {255, 0, 255}, 6},
    {"Yellow", {255, 255, 0}, 2},
    {"White", {255, 255, 255}, 255},
};

// Bytes above 0x7F fail whether char is signed (negative) or unsigned (above 0x7E), so each byte
// of a multi-byte character is refused separately.
bool allowed_in_layer_name(char c) {
    // Printable ASCII, without the characters that DXF layer names may not hold.
    if (c < 0x20 || c > 0x7E) return false;
    static const std::string forbidden = "<>/\\\":;?*|=`&'";
    return forbidden.find(c) == std::string::npos;
}

}  // namespace

Rgb color_rgb(std::uint8_t index) { return index < 16 ? colors[index].rgb : Rgb{}; }
const char* color_name(std::uint8_t index) { return index < 16 ? colors[index].name : "Unknown"; }
int color_aci(std::uint8_t index) { return index < 16 ? colors[index].aci : 7; }

const char* unit_suffix(Units u) {
    switch (u) {
        case Units::millimetres:
            return "mm";
        case Units::centimetres:
            return "cm";
        default:
            return "in";
    }
}

// Compares with unit_suffix() so that the accepted and printed spellings cannot drift apart. A new
// unit must join this list and the switches, whose default is inches.
std::optional<Units> units_named(std::string_view name) {
    for (Units u : {Units::inches, Units::millimetres, Units::centimetres}) {
        if (name == unit_suffix(u)) return u;
    }
    return std::nullopt;
}

int dxf_units_code(Units u) {
    switch (u) {
        case Units::millimetres:
            return 4;
        case Units::centimetres:
            return 5;
        default:
            return 1;
    }
}

double metres_per_unit(Units u) {
    switch (u) {
        case Units::millimetres:
            return 0.001;
        case Units::centimetres:
            return 0.01;
        default:
            return 0.0254;
    }
}

Header DrawingPasses::read(const Visit& visit) {
    for (std::size_t i = 0; i < d_.records.size(); ++i) visit(i, d_.records[i]);
    return d_.header;
}

// The first reading starts where the input stands; later ones rewind the spool if there is one,
// otherwise the input.
Header StreamPasses::read(const Visit& visit) {
    std::FILE* from = in_;
    std::FILE* copy = nullptr;
    if (spool_ && passes_ == 0) {
        copy = spool_;
    } else if (spool_) {
        // C requires a flush or a reposition between writing and reading a stream. Flushing
        // explicitly also reveals a failed write, which rewind() would hide because it clears the
        // error indicator.
        if (std::fflush(spool_) != 0) {
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "cannot keep a copy of " + name_ + " to read it again");
        }
        std::rewind(spool_);
        from = spool_;
    } else if (passes_ > 0) {
        std::rewind(in_);
    }
    // Counted before reading, so a reading that throws still makes the next one start from the
    // beginning.
    ++passes_;
    FileSource source(from, name_, copy);
    RecordReader reader(source);
    // One Record serves the whole loop; a visitor must copy what it wants to keep.
    Record r;
    while (reader.next(r)) visit(reader.count() - 1, r);
    return reader.header();
}

void LayerTable::add(const Record& r) {
    if (!seen_[r.layer]) {
        seen_[r.layer] = true;
        order_.push_back(r.layer);
    }
    const LayerName* n = std::get_if<LayerName>(&r.body);
    // A stored colour doubles as the mark that the layer has its name, so later name records for
    // it change nothing.
    if (!n || colors_[r.layer]) return;
    colors_[r.layer] = r.color;
    named_.emplace_back(r.layer, n->name);
}

std::optional<std::uint8_t> LayerTable::color(std::uint8_t layer) const { return colors_[layer]; }

std::map<std::uint8_t, std::string> LayerTable::names() const {
    std::map<std::uint8_t, std::string> names;
    std::set<std::string> taken;
    // Reserved first: a name record for layer 0 is ignored, and a layer 4 named "0" becomes "0 4".
    names[0] = "0";
    taken.insert("0");
    auto give = [&](std::uint8_t layer, std::string name) {
        if (name.empty() || taken.count(name))
            name += (name.empty() ? "Layer " : " ") + std::to_string(layer);
        names[layer] = name;
        taken.insert(name);
    };
    for (const auto& [layer, name] : named_) {
        if (layer == 0 || names.count(layer)) continue;
        // Cleaning comes before the comparison with taken names: "A/B" on layer 2 and "A?B" on
        // layer 6 both give "A_B", so the second becomes "A_B 6".
        std::string safe = name;
        std::replace_if(
            safe.begin(), safe.end(), [](char c) { return !allowed_in_layer_name(c); }, '_');
        give(layer, safe);
    }
    // Unnamed layers come last, so that names from the file are given out first.
    for (std::uint8_t layer : order_) {
        if (!names.count(layer)) give(layer, "");
    }
    return names;
}

std::map<std::uint8_t, std::string> layer_names(const Drawing& d) {
    LayerTable t;
    for (const Record& r : d.records) t.add(r);
    return t.names();
}

Survey survey(RecordPasses& passes, ArcEndFunction arc_end) {
    Survey s;
    OutlineBuilder builder(arc_end);
    CurveFacts facts;
    PartSurvey part;
    s.header = passes.read([&](std::size_t index, const Record& r) {
        ++s.record_count;
        ++s.records_by_type[r.type];
        s.layers.add(r);
        // Records that are not curves stop here, already counted and entered in the layer table.
        if (!curve_facts(r, facts, &s.box)) return;
        part.add(r, facts.radii);
        ++s.curves_by_color[r.color];
        ++s.curves_by_layer[r.layer];
        builder.add(index, r, facts);
        s.box.add(facts.box);
        s.derived_finite = s.derived_finite && facts.derived_finite;
        if (facts.base_radius && (!s.base_radius || *facts.base_radius > *s.base_radius)) {
            s.base_radius = facts.base_radius;
        }
    });
    s.outline = builder.finish();
    s.part = part.finish();
    // Has to wait for finish(), since the outline decides which curves are degenerate. A layer
    // with only degenerate curves gets no entry.
    for (std::size_t c = 0; c < s.outline.curves.size(); ++c) {
        if (!s.outline.is_degenerate(c)) ++s.exported_by_layer[s.outline.curves[c].layer];
    }
    return s;
}

void check_drawable(const Survey& s) {
    if (!s.derived_finite) throw TooLarge();
    // Extent in one direction is enough: a vertical line has x0 == x1 but y1 > y0. Curves that all
    // sit on one point have none, and pass.
    const bool has_extent = !s.box.empty() && (s.box.x1 > s.box.x0 || s.box.y1 > s.box.y0);
    if (s.outline.curve_count > 0 && s.exported_count() == 0 && has_extent) throw TooLarge();
}

// Call once per curve record, in file order. The index is compared too, so even an added record
// that is not a curve is noticed at the next curve.
std::size_t CurveCursor::take(std::size_t index, const Record& r) {
    if (next_ >= o_.curves.size() || o_.curves[next_].record != index ||
        o_.curves[next_].offset != r.offset || o_.curves[next_].type != r.type) {
        throw FormatError(r.offset, "the file changed while it was read");
    }
    return next_++;
}

// Call after the last record: take() cannot notice a reading that ends early.
void CurveCursor::finish() const {
    if (next_ != o_.curves.size()) {
        throw FormatError(0, "the file changed while it was read (it has fewer curves)");
    }
}

TextOut& TextOut::operator<<(double v) {
    // The longest shortest-form double has 24 characters, such as -2.2250738585072014e-308.
    // to_chars writes no terminating null, so the length comes from result.ptr.
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, v);
    return *this << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

bool TextOut::flush() {
    if (string_) {
        *string_ += buffer_;
    } else if (!buffer_.empty() &&
               std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        // Dropped even on failure, so a later flush does not write the part that got through
        // twice.
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    // The stream's error indicator persists, so a final flush() also reports earlier failures that
    // operator<< ignored.
    return string_ || !std::ferror(file_);
}

void add_involute_base_radius(const Spline& s, std::optional<double>& base) {
    for (const Node& node : s.nodes) {
        Point t = normalized(node.tangent);
        if (length(t) == 0) continue;
        // The tangent may point either way along the flank, hence the absolute value. Point (5, 0)
        // with tangent (0.6, 0.8) or its opposite gives 3; a radial foot point (2, 0) with tangent
        // (1, 0) gives only 2.
        double along = std::fabs(dot(node.point, t));
        if (!base || along > *base) base = along;
    }
}

std::optional<double> involute_base_radius(const Drawing& d) {
    std::optional<double> base;
    for (const Record& r : d.records) {
        if (const Spline* s = std::get_if<Spline>(&r.body)) add_involute_base_radius(*s, base);
    }
    return base;
}

std::optional<Bounds> curve_bounds(const Drawing& d) {
    Box box;
    for (const Record& r : d.records) {
        if (is_curve(r)) box.add(curve_box(r));
    }
    // Keeps a drawing without curves distinct from one whose box is a single point at the origin.
    if (box.empty()) return std::nullopt;
    return Bounds{box.x0, box.y0, box.x1, box.y1};
}

std::string exact(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace dsn
