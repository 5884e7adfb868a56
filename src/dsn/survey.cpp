// The survey of a first reading: counts, layers and their names, bounds and the outline.
#include "dsn/survey.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace dsn {

namespace {

// Gathers in one pass over the records what the writers need, then checks later passes against it.
// survey() hands each record to the layer table, and each curve also to the part survey, the
// outline builder and the box; the count maps are filled once the pass has ended. check_drawable
// judges that result, while CurveCursor steps through the outline's curves beside a further
// reading: take() for each curve, then finish().
bool allowed_in_layer_name(char c) {
    // Printable ASCII, without the characters that DXF layer names may not hold.
    if (c < 0x20 || c > 0x7E) return false;
    static const std::string forbidden = "<>/\\\":;?*|=`&'";
    return forbidden.find(c) == std::string::npos;
}

}  // namespace

void LayerTable::add(const Record& r) {
    if (!seen_[r.layer]) {
        seen_[r.layer] = true;
        order_.push_back(r.layer);
    }
    const LayerName* n = std::get_if<LayerName>(&r.body);
    // A colour already set marks the layer as named, so a second name record changes neither its
    // colour nor its name.
    if (!n || colors_[r.layer]) return;
    colors_[r.layer] = r.color;
    named_.emplace_back(r.layer, n->name);
}

std::optional<std::uint8_t> LayerTable::color(std::uint8_t layer) const { return colors_[layer]; }

std::map<std::uint8_t, std::string> LayerTable::names() const {
    std::map<std::uint8_t, std::string> names;
    std::set<std::string> taken;
    // Layer 0 claims "0" before the name records are looked at, so a layer 3 that is also named
    // "0" becomes "0 3".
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
        std::string safe = name;
        std::replace_if(
            safe.begin(), safe.end(), [](char c) { return !allowed_in_layer_name(c); }, '_');
        give(layer, safe);
    }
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
    // Counted in arrays as the records come, into the maps at the end.
    std::size_t by_type[256] = {}, by_color[256] = {}, by_layer[256] = {};
    s.header = passes.read([&](std::size_t index, const Record& r) {
        ++s.record_count;
        ++by_type[r.type];
        s.layers.add(r);
        // Other records end here, counted by type and entered in the layer table only. The box
        // passed in holds just the curves before this one.
        if (!curve_facts(r, facts, &s.box)) return;
        part.add(r, facts.radii);
        ++by_color[r.color];
        ++by_layer[r.layer];
        builder.add(index, r, facts);
        s.box.add(facts.box);
        s.derived_finite = s.derived_finite && facts.derived_finite;
        // The largest base radius of all the curves is kept.
        if (facts.base_radius && (!s.base_radius || *facts.base_radius > *s.base_radius)) {
            s.base_radius = facts.base_radius;
        }
    });
    auto counts = [](const std::size_t(&n)[256], std::map<std::uint8_t, std::size_t>& to) {
        for (std::size_t k = 0; k < 256; ++k) {
            if (n[k] > 0) to[static_cast<std::uint8_t>(k)] = n[k];
        }
    };
    counts(by_type, s.records_by_type);
    counts(by_color, s.curves_by_color);
    counts(by_layer, s.curves_by_layer);
    s.outline = builder.finish();
    s.part = part.finish();
    // Every curve is drawn but those of no extent, which are few.
    for (std::size_t record : s.outline.degenerate) {
        --by_layer[s.outline.curves[*s.outline.curve_of(record)].layer];
    }
    counts(by_layer, s.exported_by_layer);
    return s;
}

void check_drawable(const Survey& s) {
    if (!s.derived_finite) throw TooLarge();
    // Extent along one axis is enough, so a vertical line counts. A drawing of mere points has
    // none and passes, though nothing of it is exported.
    const bool has_extent = !s.box.empty() && (s.box.x1 > s.box.x0 || s.box.y1 > s.box.y0);
    if (s.outline.curve_count > 0 && s.exported_count() == 0 && has_extent) throw TooLarge();
}

std::size_t CurveCursor::take(std::size_t index, const Record& r) {
    // The bound is tested first, so a surplus curve throws instead of indexing past the end.
    // Index, offset and type must all match; coordinates are not compared.
    if (next_ >= o_.curves.size() || o_.curves[next_].record != index ||
        o_.curves[next_].offset != r.offset || o_.curves[next_].type != r.type) {
        throw FormatError(r.offset, "the file changed while it was read");
    }
    return next_++;
}

void CurveCursor::finish() const {
    // Curves missing at the end never reach take(), so only this test finds them.
    if (next_ != o_.curves.size()) {
        throw FormatError(0, "the file changed while it was read (it has fewer curves)");
    }
}

std::optional<Bounds> curve_bounds(const Drawing& d) {
    Box box;
    for (const Record& r : d.records) {
        if (is_curve(r)) box.add(curve_box(r));
    }
    if (box.empty()) return std::nullopt;
    return Bounds{box.x0, box.y0, box.x1, box.y1};
}

}  // namespace dsn
