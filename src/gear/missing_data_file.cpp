// Placeholder until the data-file reader and writer are built: delete this file with them.
#include "gear/data_file.hpp"
#include "host/host.hpp"

namespace gear {
int read_gear_data_file() { return -1; }
void write_gear_data_file(const GearParameterRecord&, const char*, const char*) {
    host::show_error_box("Writing gear data files is not built yet", "Error");
}
}  // namespace gear
