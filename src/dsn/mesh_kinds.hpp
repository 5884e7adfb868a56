// The figures of a pair with a rack or an internal gear that differ from an external pair's:
// the operating geometry, the contact ratio and clearances, where an overlap lies and which
// kind of interference it is, how a ring is assembled, and their text and JSON. Frames and
// units as in mesh.cpp and mesh_kinds.cpp.
#pragma once

#include <string>
#include <vector>

#include "dsn/mesh.hpp"
#include "dsn/mesh_internal.hpp"

namespace dsn::mesh_detail {

void set_mate_operating_geometry(MeshReport& r, double d);
void set_mate_contact_and_clearances(MeshReport& r);
// The box about the mesh where the parts can touch (world frame); for a ring it holds the whole
// pinion, whose tips can strike the ring's anywhere when the tooth counts are close.
void mate_mesh_box(const MeshReport& r, double& x0, double& y0, double& x1, double& y1);
// The radii (a rack's heights) of an overlap on each part, which part's tip cuts, and for a
// ring which kind of interference it is.
void locate_mate_region(const MeshReport& r, const OverlapRegion& largest, Interference& run);
// Moves the pinion out from the ring's centre to its place and looks for a strike on the way.
void check_radial_assembly(const Pair& pair, MeshReport& r);

void mate_text_lines(const MeshReport& r, std::vector<std::string>& lines);
std::string assembly_text(const RadialAssembly& a);
std::string mate_json(const MeshReport& r);

}  // namespace dsn::mesh_detail
