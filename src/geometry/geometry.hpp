// The geometry classes in one include: points, vectors and matrices, the entity classes and
// the record writers of the design file.
#pragma once

#include "geometry/entities.hpp"
#include "geometry/record_io.hpp"
#include "geometry/vector.hpp"
