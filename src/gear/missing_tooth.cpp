// Placeholder until the tooth geometry is built: delete this file with it.
#include "gear/tooth.hpp"
#include "host/host.hpp"

namespace gear {
int validate_tooth_geometry() {
    host::message_printf("The tooth geometry is not built yet.\n");
    return -1;
}
int generate_gear() { return -1; }
}  // namespace gear
