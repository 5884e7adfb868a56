// The project's assertion for internal invariants (a node index past the end of a spline): a
// failed check is a programming error, reported with its place and message, and ends the program.
#pragma once

namespace geometry {
[[noreturn]] void assertion_failed(const char* expression, const char* message, const char* file,
                                   int line);
}  // namespace geometry

#define COGMAKER_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0)     \
                 : ::geometry::assertion_failed(#condition, message, __FILE__, __LINE__))
