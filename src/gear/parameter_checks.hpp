// The gear dialog's ranges and its pitch check, applied to every run's parameters before the
// configuration step, so that values from a data file meet the same rules as typed ones.
#pragma once

namespace gear {

// Checks GearParameters against the dialog's field ranges, in the dialog's order, then the
// diametral pitch against the tolerance. Returns 0, or -1 after one "Error" box that names the
// value and carries the dialog's message for it.
[[nodiscard]] int check_gear_parameters();

}  // namespace gear
