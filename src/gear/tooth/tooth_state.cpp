// The tooth stages' module-wide state, its reset and its save.
#include "gear/tooth/tooth_state.hpp"

#include "gear/module_state.hpp"

namespace gear {

double base_angle = 0.0;
double tip_angle = 0.0;
double involute_origin = 0.0;
double roll_step = 0.0;
double roll_end = 0.0;
segment_fit_record segment_fit = {0.0, 0.0};
double carried_length = 0.0;

void reset_tooth_state() {
    base_angle = 0.0;
    tip_angle = 0.0;
    involute_origin = 0.0;
    roll_step = 0.0;
    roll_end = 0.0;
    segment_fit = {0.0, 0.0};
    carried_length = 0.0;
}

namespace {

// Every value above, as a snapshot of the module state holds it.
struct ToothStateCopy {
    double base_angle, tip_angle, involute_origin, roll_step, roll_end;
    segment_fit_record segment_fit;
    double carried_length;
};

void restore_tooth_state(const ToothStateCopy& copy) {
    base_angle = copy.base_angle;
    tip_angle = copy.tip_angle;
    involute_origin = copy.involute_origin;
    roll_step = copy.roll_step;
    roll_end = copy.roll_end;
    segment_fit = copy.segment_fit;
    carried_length = copy.carried_length;
}

// Whoever links the tooth stages gets their state reset and saved with the records.
[[maybe_unused]] const bool registered = register_state_reset(&reset_tooth_state);
[[maybe_unused]] const bool saved = register_state_save([] {
    const ToothStateCopy copy = {base_angle, tip_angle,   involute_origin, roll_step,
                                 roll_end,   segment_fit, carried_length};
    return StateRestore([copy] { restore_tooth_state(copy); });
});

}  // namespace

}  // namespace gear
