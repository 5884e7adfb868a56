// The project's assertion for internal invariants (a node index past the end of a spline): a
// failed check is a programming error, reported with its place and message, and ends the program.
#pragma once

namespace base {
[[noreturn]] void assertion_failed(const char* expression, const char* message, const char* file,
                                   int line);
}  // namespace base

#define COGMAKER_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0)     \
                 : ::base::assertion_failed(#condition, message, __FILE__, __LINE__))
