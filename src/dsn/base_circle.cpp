// The base circle of a gear, found from its involute flanks: for a point of an involute, the
// component of the radius vector along the unit tangent equals the base radius.
#include "dsn/base_circle.hpp"

#include <cmath>

#include "dsn/curves.hpp"

namespace dsn {

void add_involute_base_radius(const Spline& s, std::optional<double>& base) {
    for (const Node& node : s.nodes) {
        Point t = normalized(node.tangent);
        if (length(t) == 0) continue;
        double along = std::fabs(dot(node.point, t));
        if (!base || along > *base) base = along;
    }
}

std::optional<double> involute_base_radius(const Drawing& d) {
    std::optional<double> base;
    for (const Record& r : d.records) {
        if (const Spline* s = std::get_if<Spline>(&r.body)) add_involute_base_radius(*s, base);
    }
    return base;
}

}  // namespace dsn
