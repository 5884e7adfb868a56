// Which corners of an outline are undercut corners: the test of undercut_corner.hpp on the ends,
// directions and chains that the outline keeps.
#include "dsn/undercut_corner.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "dsn/curves.hpp"

namespace dsn {

namespace {

// Where a chain runs a curve record: its chain and whether the chain runs it backwards.
struct Placement {
    std::uint32_t chain = Outline::npos;
    bool reversed = false;
};

// Twice the signed area of each chain's polygon of piece ends: positive for a chain that runs
// counter-clockwise, with its material on the left.
std::vector<double> chain_turning(const Outline& o, std::vector<Placement>& placement) {
    std::vector<double> area(o.chains.size(), 0.0);
    for (std::size_t c = 0; c < o.chains.size(); ++c) {
        for (const ChainPiece& piece : o.pieces_of(o.chains[c])) {
            const std::optional<std::size_t> curve = o.curve_of(piece.record);
            if (!curve) continue;
            placement[*curve] = {static_cast<std::uint32_t>(c), piece.reversed};
            const CurveInfo& info = o.curve(*curve);
            const Point a = piece.reversed ? info.end : info.start;
            const Point b = piece.reversed ? info.start : info.end;
            area[c] += a.x * b.y - a.y * b.x;
        }
    }
    return area;
}

// The unit direction in which a curve leaves the junction at one of its ends.
Point leaving(const CurveInfo& c, bool at_end) {
    return at_end ? -1.0 * c.end_direction.point() : c.start_direction.point();
}

// Cosines below this are taken for a direction square to the radius or to its normal: a
// millionth, well above the single-precision rounding of the kept directions.
constexpr double clear = 1e-6;

}  // namespace

std::vector<bool> undercut_corners(const Outline& o) {
    std::vector<bool> flags(o.corners.size(), false);
    if (o.corners.empty()) return flags;
    std::vector<Placement> placement(o.curve_count);
    const std::vector<double> area = chain_turning(o, placement);
    const double margin = o.join_tolerance;
    for (std::size_t k = 0; k < o.corners.size(); ++k) {
        const Corner& corner = o.corners[k];
        const std::optional<std::size_t> ca = o.curve_of(corner.a.record);
        const std::optional<std::size_t> cb = o.curve_of(corner.b.record);
        if (!ca || !cb) continue;
        const CurveInfo& a = o.curve(*ca);
        const CurveInfo& b = o.curve(*cb);
        if (a.type != spline_record || b.type != spline_record) continue;
        const double radius = std::hypot(corner.point.x, corner.point.y);
        if (!(radius > o.smallest_radius + margin && radius < o.largest_radius - margin)) continue;
        const Point out = (1.0 / radius) * Point{corner.point.x, corner.point.y, 0};
        const Point side = {-out.y, out.x, 0};
        const Point da = leaving(a, corner.a.at_end), db = leaving(b, corner.b.at_end);
        const double ra = dot(da, out), rb = dot(db, out);
        const double sa = dot(da, side), sb = dot(db, side);
        if (!(ra * rb < 0 && std::fabs(ra) > clear && std::fabs(rb) > clear)) continue;
        if (!(sa * sb > 0 && std::fabs(sa) > clear && std::fabs(sb) > clear)) continue;
        // The chain arrives along the curve that it runs into the junction and leaves along the
        // other; it turns towards its material (left of a counter-clockwise chain) at a convex
        // corner.
        const Placement pa = placement[*ca], pb = placement[*cb];
        if (pa.chain == Outline::npos || pa.chain != pb.chain) continue;
        const bool a_arrives = corner.a.at_end != pa.reversed;
        const Point arriving = a_arrives ? -1.0 * da : -1.0 * db;
        const Point departing = a_arrives ? db : da;
        const double turn = arriving.x * departing.y - arriving.y * departing.x;
        const double orientation = area[pa.chain] > 0 ? 1.0 : -1.0;
        flags[k] = orientation * turn > 0;
    }
    return flags;
}

}  // namespace dsn
