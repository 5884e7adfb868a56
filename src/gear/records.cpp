// The module-wide records and their one initialiser.
#include "gear/records.hpp"

#include <cmath>
#include <cstring>

namespace gear {

namespace {
// The values a freshly loaded module holds: a 20-tooth gear of diametral pitch 2, pressure angle
// 20 degrees, fillet radii 0.05, no backlash, shaved, whole gear, layer 0, colour 13.
constexpr GearParameterRecord initial_parameters = {
    2.0, 0.05, 0.05, 0.0, 20.0, 20, 1, {}, {}, 1, 0, 13,
};
}  // namespace

GearParameterRecord GearParameters = initial_parameters;
RunStateRecord run_state = {};
ToothProportionRecord ToothProportions = {};
MathConstants math = {};

void set_math_constants() {
    math.pi = std::acos(-1.0);
    math.two_pi = math.pi * 2.0;
    math.half_pi = math.pi * 0.5;
    math.deg_per_rad = 180.0 / math.pi;
    math.tolerance = 1.0e-8;
    math.fine_tolerance = 1.0e-16;
    math.single_tolerance = 1.0e-6f;
}

void copy_file_name(char (&buffer)[file_name_size], const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > file_name_size - 1) n = file_name_size - 1;
    if (n > 0) std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

void reset_module_state_for_testing() {
    GearParameters = initial_parameters;
    run_state = {};
    ToothProportions = {};
    set_math_constants();
}

}  // namespace gear
