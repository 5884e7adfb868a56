// The cubic Hermite segment between two spline nodes, written here from its definition rather
// than taken from the code under test: C(t) = h00 P0 + h10 h T0 + h01 P1 + h11 h T1 for t in
// [0, 1], with h the first node's tangent scale. It serves the module's spline nodes and the
// design-file reader's alike (anything with point, tangent and h).
#pragma once

namespace test_support {

template <typename Node>
auto hermite_point(const Node& a, const Node& b, double t) -> decltype(a.point) {
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    auto mix = [&](double pa, double ta, double pb, double tb) {
        return h00 * pa + h10 * a.h * ta + h01 * pb + h11 * a.h * tb;
    };
    return {mix(a.point.x, a.tangent.x, b.point.x, b.tangent.x),
            mix(a.point.y, a.tangent.y, b.point.y, b.tangent.y),
            mix(a.point.z, a.tangent.z, b.point.z, b.tangent.z)};
}

}  // namespace test_support
