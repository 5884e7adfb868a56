// The module-wide records and their one initialiser.
#include "gear/records.hpp"

#include <cmath>
#include <cstring>

namespace gear {

GearParameterRecord GearParameters = initial_parameters;
AddedInputRecord AddedInputs = initial_added_inputs;
RunStateRecord run_state = {};
ToothProportionRecord ToothProportions = {};
// Holds zeros until set_math_constants runs; before that, a check against math.tolerance compares
// with 0.
MathConstants math = {};

void set_math_constants() {
    // Must come first: the next three values are derived from it.
    math.pi = std::acos(-1.0);
    math.two_pi = math.pi * 2.0;
    math.half_pi = math.pi * 0.5;
    math.deg_per_rad = 180.0 / math.pi;
    math.tolerance = 1.0e-8;
    math.fine_tolerance = 1.0e-16;
    math.single_tolerance = 1.0e-6f;
}

void copy_file_name(char (&buffer)[file_name_size], const char* text) {
    // A null text counts as empty and clears the name.
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > file_name_size - 1) n = file_name_size - 1;
    // memmove, unlike memcpy, stays defined when text points into buffer itself.
    if (n > 0) std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

}  // namespace gear
