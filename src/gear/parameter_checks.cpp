// The dialog's rules for the gear values, for runs whose values come from a data file: the
// whole numbers and the reals within the dialog's ranges (both ends included), and a finite
// diametral pitch of at least the tolerance.
#include "gear/parameter_checks.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/c_locale.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"

namespace gear {
namespace {

struct IntegerRange {
    const char* label;  // as the dialog's field is labelled
    std::int32_t GearParameterRecord::*field;
    long minimum;
    long maximum;
};

struct RealRange {
    const char* label;
    double GearParameterRecord::*field;
    double minimum;
    double maximum;
};

constexpr IntegerRange integer_ranges[] = {
    {"Layer", &GearParameterRecord::layer, 0, 255},
    {"No. of Teeth", &GearParameterRecord::num_teeth, 1, 65535},
};

constexpr RealRange real_ranges[] = {
    {"Fillet radius", &GearParameterRecord::fillet_radius, 0.0, 1.0e12},
    {"Backlash", &GearParameterRecord::backlash, 0.0, 1.0e8},
    {"Base fillet radius", &GearParameterRecord::base_fillet_radius, 0.0, 1.0e9},
    {"Pressure angle", &GearParameterRecord::pressure_angle, 0.0, 90.0},
};

// The dialog's limits of a real field: fixed notation with 15 decimals, untrimmed.
constexpr int range_digits = 15;

void refuse(const std::string& text) { host::show_error_box(text.c_str(), "Error"); }

}  // namespace

std::string pitch_refusal_text(double pitch) {
    // A negative pitch was given: it is told, with the least one taken.
    if (pitch < 0.0) {
        return "Diametral pitch is " + base::format_c("%.15g", pitch) + ". It must be at least " +
               base::format_c("%.8f", math.tolerance) + ".";
    }
    return "Diametral pitch of the gear is not given.";
}

int check_gear_parameters() {
    const GearParameterRecord& values = GearParameters;
    for (const IntegerRange& range : integer_ranges) {
        const long value = values.*range.field;
        if (value >= range.minimum && value <= range.maximum) continue;
        refuse(std::string(range.label) + " is " + std::to_string(value) +
               ". Please enter an integer between " + std::to_string(range.minimum) + " and " +
               std::to_string(range.maximum) + ".");
        return -1;
    }
    for (const RealRange& range : real_ranges) {
        const double value = values.*range.field;
        if (value >= range.minimum && value <= range.maximum) continue;  // NaN fails
        refuse(std::string(range.label) + " is " + base::format_c("%.15g", value) +
               ". Please enter a number between " +
               base::format_c("%-*.*f", range_digits, range_digits, range.minimum) + " and " +
               base::format_c("%-*.*f", range_digits, range_digits, range.maximum) + ".");
        return -1;
    }
    // A pitch equal to the tolerance passes; one that is not a number does not.
    if (!(values.diametral_pitch >= math.tolerance)) {
        refuse(pitch_refusal_text(values.diametral_pitch));
        return -1;
    }
    // An infinite pitch (a data file's "inf") is no number to the dialog's field either.
    if (!std::isfinite(values.diametral_pitch)) {
        refuse("Diametral pitch is " + base::format_c("%.15g", values.diametral_pitch) +
               ". Please enter a number.");
        return -1;
    }
    return 0;
}

}  // namespace gear
