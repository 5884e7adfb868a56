// The option text of a run: plain words name the data file and the design file; -D asks for
// the dialog.
#pragma once

namespace gear {

// Returns 1 when the dialog is to be shown, 0 when not, -1 when argc is below 2.
int read_options(int argc, char** argv);

}  // namespace gear
