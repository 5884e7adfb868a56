// The mesh of two gears: a pinion at the origin and a gear at a given centre distance on the +x
// axis, turned through one angular pitch of the pinion. At each step the free play of the gear
// both ways is found on the exact curves of both outlines; from it follow the backlash, the
// transmission error, the contact points and the places where the outlines cannot be placed
// apart. Lengths are in drawing units, angles in radians unless a name says degrees.
// Sources: mesh_report.cpp (the analysis and its figures, text, JSON and SVG); the pieces below
// it are in mesh_internal.hpp; the PNG picture is in mesh_png.hpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsn/reader.hpp"

namespace dsn {

// A drawing that is not a whole gear, or a centre distance at which two gears cannot mesh.
class MeshError : public std::runtime_error {
  public:
    explicit MeshError(const std::string& what, bool about_distance = false)
        : std::runtime_error(what), about_distance_(about_distance) {}
    // True when the drawings are gears but the centre distance cannot bring them into mesh.
    bool about_distance() const { return about_distance_; }

  private:
    bool about_distance_;
};

// What the gear of a pair is: an external gear, an internal (ring) gear with the pinion inside
// it, or a rack.
enum class MateKind { external, internal, rack };

// What the geometry of one gear gives. For a ring, outside_radius is that of its tips (the
// smallest distance of its teeth from the centre) and root_radius that of its roots; for a rack
// both are heights above its pitch line y = 0 (its tips' and its roots'), and its pitch radius
// is 0.
struct MeshGear {
    int tooth_count = 0;
    double base_radius = 0;          // found from the involute flanks
    double outside_radius = 0;       // the largest distance of the outline from the centre
    double root_radius = 0;          // the smallest
    double involute_tip_radius = 0;  // where the flanks end (the largest radius of a spline)
    double operating_pitch_radius = 0;
};

struct MeshStep {
    double pinion_angle = 0;  // turned counter-clockwise from the start
    // How far the gear can turn from its ideal place before it touches the pinion: forward is
    // counter-clockwise (the gear's flanks facing that way touch), reverse clockwise. Negative
    // when it already overlaps the pinion on that side.
    double forward = 0, reverse = 0;
    double backlash = 0;  // (forward + reverse) as arc length on the gear's operating pitch circle
    Point forward_contact, reverse_contact;  // where the outlines touch, world frame
};

// A run of steps at which the outlines cannot be placed apart.
struct Interference {
    int first_step = 0, last_step = 0, worst_step = 0;
    double overlap = 0;     // the most backlash it lacks, arc length on the pitch circle
    bool gear_cuts = true;  // the gear's tip cuts into the pinion (else the pinion's tip)
    double pinion_from = 0, pinion_to = 0;  // radii on the pinion of the overlapping region
    double gear_from = 0, gear_to = 0;      // radii on the gear
    double area = 0;                        // of the overlapping regions
    std::string kind;  // for an internal pair: which kind of interference a ring has it is
};

struct MeshOptions {
    double centre_distance = 0;  // 0: the pair is placed at its tight mesh, which is found
    int steps = 200;
    // The pressure angle of the rack that cut both gears, degrees: only for the tip shortening.
    double rack_pressure_angle = 20;
};

// A closed polygon in the world frame (pinion centre at the origin, gear centre at (D, 0)).
using Ring = std::vector<Point>;

// How the ring of an internal pair is put in place: whether the pinion, entered concentric and
// moved out to its centre distance, strikes the ring's tips on the way.
struct RadialAssembly {
    bool checked = false;
    bool fits_concentric = false;  // the pinion's outside circle clears the ring's tips
    bool clear = false;            // nothing overlaps on the way: it can be assembled radially
    double strike_offset = 0;      // how far out the pinion was when it first struck
};

struct MeshReport {
    std::string pinion_name, gear_name;  // as the user named the files, for the figures
    MateKind kind = MateKind::external;
    MeshGear pinion, gear;
    double rack_pitch = 0;  // a rack's, from one tooth to the next
    RadialAssembly assembly;
    double centre_distance = 0;
    double ratio = 0;                     // gear teeth over pinion teeth
    double operating_pressure_angle = 0;  // acos((rb1 + rb2) / D)
    double backlash_min = 0, backlash_mean = 0, backlash_max = 0;
    // Peak-to-peak deviation of each single-flank contact from the ideal ratio, arc length on
    // the gear's operating pitch circle.
    double error_forward = 0, error_reverse = 0;
    double contact_ratio = 0;
    double pinion_tip_clearance = 0;  // pinion tip to gear root, along the line of centres
    double gear_tip_clearance = 0;    // gear tip to pinion root
    // No centre distance was given: the pair is placed where it meshes with no play.
    bool tight_mesh = false;
    // For gears cut by one rack of this pressure angle (degrees) with an addendum of one
    // module: their standard centre distance and module, the clearance of standard gears, and
    // the shortening of each gear's tips that gives the pair that clearance at this centre
    // distance (0 where it has that much or more).
    double rack_pressure_angle = 0, standard_centre_distance = 0, module = 0;
    double standard_clearance = 0;
    double pinion_tip_shortening = 0, gear_tip_shortening = 0;
    // An overlap below this counts as touching: the resolution the figures are given to.
    double touch_tolerance = 0;
    std::vector<MeshStep> steps;
    std::vector<Interference> interference;
    int worst_step = 0;  // the step of least backlash

    bool meshes() const { return interference.empty(); }
};

// The mesh holds a gear read whole at about five to ten times the size of its file: the records,
// the exact pieces and the flattened outline. A large external gear (read_mesh_input) keeps
// only its pieces, about half its file, and works its points out where a step looks. So it takes
// design files of at most 128 MiB, twice the largest gear the generator writes (65535 teeth,
// about 61 MB), and outlines that flatten into at most 8 Mi points, more than twice that gear's
// 3.4 million; a file of 128 MiB of lines, the most curves such a file holds, takes about
// 1.7 GB read whole. Anything larger, or a stream that never ends, is refused rather than allowed
// to take all memory.
inline constexpr std::size_t max_mesh_file_bytes = std::size_t{128} << 20;
inline constexpr std::size_t max_mesh_points = std::size_t{8} << 20;

// The kind of the gear of a pair, from its drawing.
MateKind mate_kind(const Drawing& gear);

// The profile shift a gear's design file states (its header's first text, "Profile_shift X",
// written for a shifted gear), in modules; 0 when it states none.
double profile_shift_of(const Header& header);

// The centre distance of a pair when none is given: for a rack the pinion's pitch radius plus
// its shift (its centre's height above the rack's pitch line), for a ring (N2 - N1) / (2 DP), found
// from the base circles and the pressure angle in degrees (that of the rack that cut both, which
// the files do not hold); empty for an external pair, whose distance must be given.
std::optional<double> default_centre_distance(const Drawing& pinion, const Drawing& gear,
                                              double pressure_angle = 20);

// Reads the design file of a gear for the mesh, whole. Throws MeshError for a file larger than
// max_mesh_file_bytes (a plain file before anything is read, any other input once that much has
// come), else what reading the file throws.
Drawing read_gear(const std::string& path);

namespace mesh_detail {
struct Shape;
}

// A gear as the mesh takes it: its drawing whole, or for a large external gear its header alone
// and the shape the mesh needs, made as its records were read (none of them kept).
struct MeshInput {
    Drawing drawing;
    std::shared_ptr<const mesh_detail::Shape> shape;  // empty: made from the drawing
};

// Files of this size or more are read for their shape, where they are external gears.
inline constexpr std::size_t streamed_file_bytes = std::size_t{4} << 20;

// Reads the design file of a gear for the mesh: as read_gear does, but a plain file of
// streamed_file_bytes or more that is a whole external gear keeps only its shape. Throws what
// read_gear throws.
MeshInput read_mesh_input(const std::string& path);

// Places and turns the pair. Throws MeshError when a drawing is no whole gear (an open
// outline, no involute flanks), when an outline flattens into more than max_mesh_points, or
// when the centre distance does not bring the gears into mesh.
MeshReport analyse_mesh(const Drawing& pinion, const Drawing& gear, const MeshOptions& options);
MeshReport analyse_mesh(const MeshInput& pinion, const MeshInput& gear, const MeshOptions& options);

// Both gears placed at one step, for a picture: the outlines near the mesh as polygons in the
// world frame (the gear turned so that its forward flanks touch, or for an interfering step so
// that the flanks that do not cut touch), the overlapping regions and the contact points.
struct MeshScene {
    std::vector<Ring> pinion, gear, overlap;
    std::vector<Point> overlap_marks;  // the middle of each overlap, ringed so a thin one shows
    std::vector<Point> contacts;
    Point pitch_point;
    double view_x0 = 0, view_y0 = 0, view_x1 = 0, view_y1 = 0;
    std::vector<std::string> lines;  // the figures, wrapped to fit under the picture
};
MeshScene mesh_scene(const Drawing& pinion, const Drawing& gear, const MeshReport& report,
                     int step);
MeshScene mesh_scene(const MeshInput& pinion, const MeshInput& gear, const MeshReport& report,
                     int step);

// The figures as text lines and as one JSON object.
std::vector<std::string> mesh_text(const MeshReport& report);
std::string mesh_json(const MeshReport& report);

std::string mesh_svg(const MeshScene& scene);

}  // namespace dsn
