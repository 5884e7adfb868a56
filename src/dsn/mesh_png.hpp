// The picture of a mesh as a PNG, through cairo: the same scene as the SVG picture. Built only
// where cairo is found.
#pragma once

#include <cstdio>
#include <string>

#include "dsn/mesh.hpp"

namespace dsn {

// Writes the scene, `width` pixels wide, to `out`. Returns an empty string, or what went wrong
// (the system's reason when the stream could not be written).
std::string write_mesh_png(const MeshScene& scene, std::FILE* out, int width);

}  // namespace dsn
