// The tooth driver: one tooth's outline from ToothProportions, mirrored and turned round the
// gear into the design file.
#pragma once

namespace gear {

// Writes the optional layer-name record and the gear's entity records to run_state.dsn_stream.
// Returns 0; -1 only when the gear could not be completed.
[[nodiscard]] int generate_gear();

}  // namespace gear
