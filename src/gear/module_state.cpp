// The one reset of the module-wide state: the records and the registered subsystems' state.
#include "gear/module_state.hpp"

#include "base/assert.hpp"

namespace gear {

namespace {
// A plain table filled while the module is loaded: nothing to destroy when it is unloaded.
constexpr int max_state_resets = 8;
void (*state_resets[max_state_resets])() = {};
int state_reset_count = 0;
}  // namespace

bool register_state_reset(void (*reset)()) {
    COGMAKER_ASSERT(state_reset_count < max_state_resets, "too many state resets registered");
    state_resets[state_reset_count++] = reset;
    return true;
}

void reset_module_state_for_testing() {
    GearParameters = initial_parameters;
    AddedInputs = initial_added_inputs;
    run_state = {};
    ToothProportions = {};
    set_math_constants();
    for (int i = 0; i < state_reset_count; ++i) state_resets[i]();
}

}  // namespace gear
