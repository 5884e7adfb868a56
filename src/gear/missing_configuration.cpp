// Placeholder until the gear.cfg reader is built: delete this file with it.
#include "gear/configuration.hpp"
#include "host/host.hpp"

namespace gear {
int read_configuration() {
    host::message_printf("The gear.cfg reader is not built yet.\n");
    return -1;
}
}  // namespace gear
