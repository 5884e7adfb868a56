// Placeholder until the option parser is built: delete this file with it.
#include "module/options.hpp"

namespace gear {
int read_options(int argc, char**) { return argc < 2 ? -1 : 1; }
}  // namespace gear
