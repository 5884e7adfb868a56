// The option text of a run: plain words name the data file and the design file; -D asks for
// the dialog.
#pragma once

namespace gear {

// A data file named without a design file clears dsn_file, so that the design file is named
// after the data file rather than after an earlier call's design file.
// Returns 1 when the dialog is to be shown, 0 when not, -1 when argc is below 2 or when a plain
// word is too long for the 100-byte name buffers: such a name is refused in an error box, never
// cut, and the run cannot go on.
int read_options(int argc, char** argv);

// Whether the last read_options named the data file (its first plain word).
bool options_named_data_file();

}  // namespace gear
