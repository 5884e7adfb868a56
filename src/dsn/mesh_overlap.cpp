// Polygon overlap for the mesh analysis, through Boost.Geometry: where two gears placed in mesh
// share material, and the outlines cut to the picture's frame. Frame: the world frame of the
// mesh, in drawing units.
// Boost's rescaling policy trips g++'s uninitialised-value analysis in its own headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "dsn/mesh_internal.hpp"

namespace dsn::mesh_detail {

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;
using BBox = bg::model::box<BPoint>;

BPolygon to_polygon(const Ring& ring) {
    BPolygon polygon;
    for (const Point& p : ring) bg::append(polygon.outer(), BPoint(p.x, p.y));
    bg::correct(polygon);
    return polygon;
}

Ring to_ring(const BPolygon& polygon) {
    Ring ring;
    for (const BPoint& p : polygon.outer()) ring.push_back(Point{p.x(), p.y(), 0});
    if (ring.size() > 1) ring.pop_back();  // Boost repeats the first point at the end
    return ring;
}

}  // namespace

std::vector<OverlapRegion> overlap_regions(const Ring& a, const Ring& b) {
    BMulti shared;
    bg::intersection(to_polygon(a), to_polygon(b), shared);
    std::vector<OverlapRegion> regions;
    for (const BPolygon& polygon : shared) {
        regions.push_back(OverlapRegion{to_ring(polygon), bg::area(polygon)});
    }
    return regions;
}

std::vector<Ring> clip_to_box(const Ring& ring, double x0, double y0, double x1, double y1) {
    BMulti clipped;
    bg::intersection(to_polygon(ring), BBox(BPoint(x0, y0), BPoint(x1, y1)), clipped);
    std::vector<Ring> rings;
    for (const BPolygon& polygon : clipped) rings.push_back(to_ring(polygon));
    return rings;
}

std::vector<Ring> box_outside(const Ring& ring, double x0, double y0, double x1, double y1) {
    BMulti outside;
    BPolygon box;
    bg::convert(BBox(BPoint(x0, y0), BPoint(x1, y1)), box);
    bg::difference(box, to_polygon(ring), outside);
    std::vector<Ring> rings;
    for (const BPolygon& polygon : outside) rings.push_back(to_ring(polygon));
    return rings;
}

}  // namespace dsn::mesh_detail
