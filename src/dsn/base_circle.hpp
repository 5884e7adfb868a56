// The base circle of a gear, found from its involute flanks alone.
#pragma once

#include <optional>

#include "dsn/reader.hpp"

namespace dsn {

// The base circle found from the involute flanks: for a point of an involute, the component of
// the radius vector along the unit tangent equals the base radius, and the radial foot below the
// base circle gives less; so the largest such component over the spline nodes. Empty without
// splines.
std::optional<double> involute_base_radius(const Drawing& d);
void add_involute_base_radius(const Spline& s, std::optional<double>& base);

}  // namespace dsn
