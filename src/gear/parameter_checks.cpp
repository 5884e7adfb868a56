// The dialog's rules for the gear values, for runs whose values come from a data file: the
// whole numbers and the reals within the ranges of the table of inputs (both ends included), the
// colour among the dialog's list, and a finite diametral pitch of at least the tolerance.
#include "gear/parameter_checks.hpp"

#include <cmath>
#include <string>

#include "base/c_locale.hpp"
#include "gear/gear_inputs.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"

namespace gear {
namespace {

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
    // The whole numbers first, then the reals, each in the dialog's order.
    for (const bool whole : {true, false}) {
        for (const GearInput& input : gear_inputs()) {
            if (!has_range(input) || is_whole_number(input) != whole) continue;
            const double value = input_value(input, values, AddedInputs);
            if (within_range(input, value)) continue;
            if (whole) {
                refuse(std::string(input.dialog_label) + " is " +
                       std::to_string(static_cast<long>(value)) +
                       ". Please enter an integer between " +
                       std::to_string(static_cast<long>(input.minimum)) + " and " +
                       std::to_string(static_cast<long>(input.maximum)) + ".");
            } else {
                refuse(std::string(input.dialog_label) + " is " + base::format_c("%.15g", value) +
                       ". Please enter a number between " +
                       base::format_c("%-*.*f", range_digits, range_digits, input.minimum) +
                       " and " +
                       base::format_c("%-*.*f", range_digits, range_digits, input.maximum) + ".");
            }
            return -1;
        }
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
