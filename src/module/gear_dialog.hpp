// The gear dialog run modally over the host window: loads its fields from GearParameters and on
// Accept validates them, copies them back and saves the data file.
#pragma once

namespace gear {

inline constexpr int dialog_accepted = 1;
inline constexpr int dialog_cancelled = 2;

// Runs the gear dialog with `parent` as its parent window; returns dialog_accepted or
// dialog_cancelled. Without a display to show it on, the user is told so and the run ends as
// if cancelled.
int run_gear_dialog(void* parent);

}  // namespace gear
