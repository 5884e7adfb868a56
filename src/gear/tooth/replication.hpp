// Turning the half tooth into the output: each half-tooth entity with its mirror image in the
// centre line, and for a whole gear every further tooth, each copy made by turning the previous
// copy one tooth pitch further. All records go to run_state.dsn_stream.
#pragma once

#include "geometry/entities.hpp"

namespace gear {

// The rotation by two_pi / n about the z axis; under the row-vector convention it turns a point
// clockwise. Sets only the six elements of a rotation about z.
void make_rotation_matrix(geometry::CMatrix& m, int n);

// The reflection in the plane x = 0 (x becomes -x); sets the four diagonal elements only.
geometry::CMatrix& make_mirror_matrix(geometry::CMatrix& m);

// Each writes the entity and then count - 1 further copies, each turned once more than the one
// before. The arc is worked on as a copy; the line and the spline are left turned by count - 1
// steps.
void write_arc_copies(geometry::CArc arc, geometry::CMatrix& rotation, int count);
void write_line_copies(geometry::CLine& line, geometry::CMatrix& rotation, int count);
void write_spline_copies(geometry::CSpline& spline, geometry::CMatrix& rotation, int count);

// The entity's copies and then its mirror image's copies. The caller's arc is unchanged; the
// caller's spline is left turned by count - 1 steps.
void write_arc_pair(geometry::CArc& arc, geometry::CMatrix& rotation, geometry::CMatrix& mirror,
                    int count);
void write_spline_pair(geometry::CSpline& spline, geometry::CMatrix& rotation,
                       geometry::CMatrix& mirror, int count);

}  // namespace gear
