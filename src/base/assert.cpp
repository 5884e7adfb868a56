// The failure path of COGMAKER_ASSERT.
#include "base/assert.hpp"

#include <cstdio>
#include <cstdlib>

namespace base {
void assertion_failed(const char* expression, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: internal error: %s (%s)\n", file, line, message, expression);
    std::abort();
}
}  // namespace base
