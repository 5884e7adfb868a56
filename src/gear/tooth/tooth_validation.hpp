// The check that the run's parameters and proportions can make a tooth at all.
#pragma once

namespace gear {

// Checks that the parameters and proportions of the run can make a tooth at all (tooth count,
// radii in order, fillets that fit); returns 0, or -1 after telling the user why not.
[[nodiscard]] int validate_tooth_geometry();

}  // namespace gear
