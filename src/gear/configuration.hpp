// The configuration step: reads the tooth proportions for the run's gear from gear.cfg into
// ToothProportions and corrects an oversized base fillet radius or backlash.
#pragma once

namespace gear {

// Returns 0 on success, -1 on failure (after telling the user why). When gear.cfg cannot be
// opened it does not return: the run is aborted (see gear/abort.hpp).
[[nodiscard]] int read_configuration();

}  // namespace gear
