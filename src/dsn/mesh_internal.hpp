// The pieces of the mesh analysis that its parts share: the exact curves of an outline, its
// flattening, the placement of a gear in the mesh frame and the play found at one step.
// Sources: mesh.cpp (curves, placement, play), mesh_overlap.cpp (overlap and clipping).
#pragma once

#include <optional>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/mesh.hpp"

namespace dsn::mesh_detail {

// One exact curve of an outline in its gear's own frame, z dropped, parameter t in [0, 1].
struct Piece {
    enum class Kind { line, arc, cubic } kind = Kind::line;
    Point a, b;    // a line's ends
    Point center;  // an arc: centre, radius, polar start angle and signed sweep
    double radius = 0, start = 0, sweep = 0;
    Bezier bezier;  // a Hermite segment as its Bezier
    Point at(double t) const;
    Point derivative(double t) const;
};

// A point of the flattened outline, with the piece and parameter it lies at.
struct Sample {
    Point p;
    int piece = 0;
    double t = 0;
};

// The polar angles that a block of consecutive ring points spans: within `half` of `centre`
// (radians), or anywhere when `half` is pi.
struct AngleSpan {
    double centre = 0, half = 0;
};

struct Shape {
    MeshGear info;
    std::vector<Piece> pieces;
    std::vector<Sample> ring;           // counter-clockwise, material on the left
    std::vector<double> angle, radius;  // each ring point's polar angle and radius
    double tooth_centre = 0;            // polar angle of one tooth's centre line
    double tolerance = 0;               // chord error of the flattening
    // Ring points angle_block at a time, the angles each block spans: a step looks only into
    // the blocks that reach into its window, the teeth that can meet there.
    static constexpr std::size_t angle_block = 64;
    std::vector<AngleSpan> spans;
};

Shape prepare_shape(const Drawing& d);

// A shape turned into the mesh frame: the gear turned by `turn` about its own centre (which is
// the mesh frame's origin); the pinion turned by `turn` about its centre, which lies at
// (centre_distance, 0) in the mesh frame, seen from there in the opposite direction.
struct Placement {
    const Shape* shape = nullptr;
    bool is_gear = false;
    double turn = 0;
    double centre_distance = 0;
    Point mesh_point(const Piece& piece, double t) const;
    Point mesh_derivative(const Piece& piece, double t) const;
};

struct SideResult {
    double gap = 0, rho = 0;
    Point point;  // the contact on the pinion, mesh frame
};

struct StepResult {
    double forward = 0, reverse = 0;
    Point forward_contact, reverse_contact;  // world frame
};

double distance_to(const Point& a, const Point& b);

// The pair as placed by the command: the pinion with a tooth's centre line on +x at the start,
// the gear with a tooth space facing it; both turn at the ideal ratio.
class Pair {
  public:
    Pair(const Drawing& pinion, const Drawing& gear, double centre_distance);
    // The two shapes, not yet placed: place_at comes before the first step.
    Pair(const Drawing& pinion, const Drawing& gear);
    // Puts the gear's centre at `centre_distance`; throws MeshError (about the distance) when
    // the gears cannot mesh there.
    void place_at(double centre_distance);
    StepResult step(double pinion_angle) const;
    double pinion_turn(double pinion_angle) const;
    double gear_turn(double pinion_angle) const;
    // An outline as a polygon in the world frame at a step, the gear turned on by `extra`;
    // flattened finer where it lies in `fine`.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Ring world_ring(bool of_gear, double pinion_angle, double extra,
                    const Box* fine = nullptr) const;

    Shape pinion, gear;
    double distance = 0;
    double pinion_start = 0, gear_start = 0;
    double pinion_window = 0, gear_window = 0;  // polar half-angles about each centre
};

// The overlapping regions of two polygons (world frame) with their area.
struct OverlapRegion {
    Ring ring;
    double area = 0;
};
std::vector<OverlapRegion> overlap_regions(const Ring& a, const Ring& b);
// A polygon cut to a box.
std::vector<Ring> clip_to_box(const Ring& ring, double x0, double y0, double x1, double y1);

// The centre distance at which the pair meshes with no play, found on the outlines (see
// mesh_tight.cpp): where its play is 0 on the mean over the steps when it touches at every step
// there, else where its least play is 0. Leaves the pair placed there.
double tight_centre_distance(Pair& pair, int steps);

// The least and the mean backlash of the pair as placed, over `steps` steps through one pinion
// pitch: arc length on the gear's operating pitch circle, negative where the outlines overlap.
struct PlayFigures {
    double least = 0, mean = 0;
};
PlayFigures play_figures(const Pair& pair, int steps);

// The tip shortening that gives the pair the clearance of standard gears, for gears cut by one
// rack of the pressure angle given (degrees) with an addendum of one module: sets the report's
// rack angle, standard centre distance, module, standard clearance and each gear's tip
// shortening from its centre distance, its play, its root radii and its clearances.
void set_tip_shortening(MeshReport& r, double rack_pressure_degrees);

}  // namespace dsn::mesh_detail
