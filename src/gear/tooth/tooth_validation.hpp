// The check that the run's parameters and proportions can make a tooth at all.
#pragma once

namespace gear {

// Checks that the parameters and proportions of the run can make a tooth at all (tooth count,
// radii in order, fillets that fit); returns 0, or -1 after telling the user why not.
// Leaves the tooth state (angles, involute origin) as it found it.
[[nodiscard]] int validate_tooth_geometry();

// The largest base fillet radius, up to `radius`, that fits the tooth space of the run's gear
// (ToothProportions and GearParameters): `radius` itself when it fits, or when the gear fails
// another check, which the validation then names; else a smaller radius that fits, rounded down
// to six significant digits where that still fits. Leaves the tooth state as it found it.
[[nodiscard]] double fitting_base_fillet_radius(double radius);

}  // namespace gear
