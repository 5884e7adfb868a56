// The one reset and the one snapshot of the module-wide state: the records and the registered
// subsystems' state.
#include "gear/module_state.hpp"

#include "base/assert.hpp"

namespace gear {

namespace {
// Plain tables filled while the module is loaded: nothing to destroy when it is unloaded.
constexpr int max_subsystems = 16;
void (*state_resets[max_subsystems])() = {};
int state_reset_count = 0;
StateSave state_saves[max_subsystems] = {};
int state_save_count = 0;
}  // namespace

bool register_state_reset(void (*reset)()) {
    COGMAKER_ASSERT(state_reset_count < max_subsystems, "too many state resets registered");
    state_resets[state_reset_count++] = reset;
    return true;
}

bool register_state_save(StateSave save) {
    COGMAKER_ASSERT(state_save_count < max_subsystems, "too many state saves registered");
    state_saves[state_save_count++] = save;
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

ModuleSnapshot::ModuleSnapshot()
    : parameters_(GearParameters),
      added_(AddedInputs),
      run_(run_state),
      proportions_(ToothProportions),
      math_(math) {
    subsystems_.reserve(static_cast<std::size_t>(state_save_count));
    for (int i = 0; i < state_save_count; ++i) subsystems_.push_back(state_saves[i]());
}

ModuleSnapshot::~ModuleSnapshot() {
    GearParameters = parameters_;
    AddedInputs = added_;
    run_state = run_;
    ToothProportions = proportions_;
    math = math_;
    for (auto restore = subsystems_.rbegin(); restore != subsystems_.rend(); ++restore)
        (*restore)();
}

}  // namespace gear
