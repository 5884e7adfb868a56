// The added inputs of the profile shift and their reset.
#include "gear/shift_inputs.hpp"

#include "gear/module_state.hpp"

namespace gear {

AddedInputRecord AddedInputs = {};

namespace {
[[maybe_unused]] const bool registered = register_state_reset([] { AddedInputs = {}; });
}  // namespace

}  // namespace gear
