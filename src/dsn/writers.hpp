// Conversions of a design file into drawings for other programs: SVG, DXF and a PNG preview,
// with the shared pieces they need: the colours of the sixteen colour indices, their DXF colour
// numbers, the layer names of a drawing, and the end points that neighbouring pieces share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dsn/outline.hpp"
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

// Layer number to name: the names of the layer-name records; "0" for layer 0 and "Layer N" for
// a numbered layer that has no name record. Names are made safe for DXF and XML: characters
// outside printable ASCII and those a DXF layer name may not hold become '_'; when two layers
// would get the same name, the later one gets its number appended.
std::map<std::uint8_t, std::string> layer_names(const Drawing& d);

// The point where each end of each curve record is drawn. Ends that meet in a junction are all
// drawn at one point, so pieces that join in the file join exactly in the output. `arc_end`
// gives the point at which a writer draws the ends of an arc; where an arc end is in a junction,
// the junction takes that point (an arc end is implied by its centre, radius and angles in some
// formats and cannot be moved), else the junction's own point.
struct SharedEnds {
    std::vector<Point> start, end;  // indexed by record
};
using ArcEndFunction = Point (*)(const Arc& a, bool at_end);
SharedEnds shared_ends(const Drawing& d, const Outline& o, ArcEndFunction arc_end);

struct SvgOptions {
    bool circles = false;                // draw the outside, root, base and pitch circles
    std::optional<double> pitch_radius;  // the pitch circle, when known
    std::optional<double> base_radius;   // overrides the base circle found from the flanks
};
std::string to_svg(const Drawing& d, const Outline& o, const SvgOptions& options);

std::string to_dxf(const Drawing& d, const Outline& o);

// The base circle found from the involute flanks: for a point of an involute, the component of
// the radius vector along the unit tangent equals the base radius, and the radial foot below the
// base circle gives less; so the largest such component over the spline nodes. Empty without
// splines.
std::optional<double> involute_base_radius(const Drawing& d);

// The bounding box of the curves in the plane (their projection on z = 0); empty without curves.
struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<Bounds> curve_bounds(const Drawing& d, const Outline& o);

// Format a double in the C locale in its shortest form that reads back as the same value.
std::string exact(double v);

// The drawing as JSON lines: the header first (kind "header"), then one object per record in
// file order with its kind ("layer_name", "point", "line", "arc", "spline"), its header bytes
// and its fields; points as [x, y, z]; every double reads back to the same bits.
std::string to_json_lines(const Drawing& d);

}  // namespace dsn
