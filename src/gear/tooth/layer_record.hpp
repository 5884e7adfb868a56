// The layer-name record that names the gear's layer in the design file.
#pragma once

namespace gear {

// The 42-byte layer-name record ("Gear" on the gear's layer, in its colour) when the layer is
// not 0; nothing otherwise. Returns 0.
int write_layer_name_record();

}  // namespace gear
