// The sixteen colours of the colour indices, their names and DXF colour numbers, and the units
// a drawing's lengths are in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace dsn
