// The internal (ring) gear: its tooth spaces are drawn by the external gear's stages from the
// proportions turned inside out (part_kind.hpp), so a space has the shape of an external tooth:
// its "tip fillets" round the bottom of the space, its "top land" is the ring's root and its
// "base fillets" and "root arc" round and join the ring's tips. Around them the rim, a full
// circle, closes the ring's material as a second chain.
#pragma once

#include <string>

namespace gear {

// Why the ring of the run cannot be made, or empty: a ring needs more teeth than the smallest
// pinion it is drawn for.
[[nodiscard]] std::string ring_refusal();

// Writes the rim circle of the run's ring to run_state.dsn_stream.
void write_ring_rim();

// The note shown before a ring is written: the smallest pinion that fits it and the difference
// in teeth below which the tips of pinion and ring strike each other.
[[nodiscard]] std::string ring_note();

// The notes shown before a part is written: for an external gear the warning of mates that cut
// into its radial feet, for a ring ring_note; a rack has none (its flanks are straight, and any
// pinion of its system meshes with it, bar that pinion's own radial-foot rule).
void warn_of_part_limits();

// The least difference in tooth count, ring less pinion, at which the tips of a standard pinion
// clear the ring's tips as they pass each other in mesh, found by following the pinion's tip
// corners through the mesh (ToothProportions of the ring's spaces, drawing units); one more than
// the ring less its smallest pinion when none clears.
[[nodiscard]] int least_tooth_difference();

}  // namespace gear
