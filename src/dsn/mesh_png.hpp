// The picture of a mesh as a PNG, through cairo: the same scene as the SVG picture. Built only
// where cairo is found.
#pragma once

#include <string>

#include "dsn/mesh.hpp"

namespace dsn {

// Writes the scene, `width` pixels wide, to `path`. Returns an empty string, or what went wrong.
std::string write_mesh_png(const MeshScene& scene, const std::string& path, int width);

}  // namespace dsn
