// The colours of the sixteen colour indices and the units of a drawing.
#include "dsn/palette.hpp"

namespace dsn {

namespace {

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

}  // namespace dsn
