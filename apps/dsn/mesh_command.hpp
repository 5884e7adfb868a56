// The mesh command of the dsn tool.
#pragma once

#include <string>
#include <vector>

// Runs "dsn mesh" with the words after "mesh". Returns the exit status: 0 the pair meshes, 1 the
// outlines interfere, 2 a file cannot be read or is no whole gear, 64 wrong usage.
int mesh_command(const std::vector<std::string>& args);
