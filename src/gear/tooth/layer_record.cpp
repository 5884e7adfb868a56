// The layer-name record that precedes the gear's entities when they are not on layer 0.
#include "gear/tooth/layer_record.hpp"

#include "gear/records.hpp"
#include "geometry/record_io.hpp"

namespace gear {

int write_layer_name_record() {
    const int layer = GearParameters.layer;
    if (layer == 0) return 0;
    std::FILE* stream = run_state.dsn_stream;
    geometry::write_record_header(stream, geometry::layer_name_type,
                                  static_cast<geometry::byte>(GearParameters.color & 0xFF),
                                  static_cast<geometry::byte>(layer & 0xFF), 0, 0);
    unsigned char name[34] = {'G', 'e', 'a', 'r'};
    geometry::write_bytes(stream, name, sizeof name);
    return 0;
}

}  // namespace gear
