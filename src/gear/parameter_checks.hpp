// The gear dialog's ranges and its pitch check, applied to every run's parameters before the
// configuration step, so that values from a data file meet the same rules as typed ones.
#pragma once

#include <string>

namespace gear {

// Why a diametral pitch below the tolerance is refused, as the dialog, its preview and the run
// say it: not given (0, or not a number at all), or given below the tolerance.
std::string pitch_refusal_text(double pitch);

// Checks GearParameters against the dialog's field ranges, in the dialog's order, then the
// diametral pitch against the tolerance. Returns 0, or -1 after one "Error" box that names the
// value and carries the dialog's message for it.
[[nodiscard]] int check_gear_parameters();

}  // namespace gear
