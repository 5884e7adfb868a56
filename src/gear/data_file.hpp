// The gear data file (*.gr): keyword lines read into GearParameters and AddedInputs, and the
// layout the dialog writes (ten lines, then the added inputs that are not at their initial value).
#pragma once

#include <string>

#include "gear/records.hpp"

namespace gear {

// Reads the file named by GearParameters.data_file into GearParameters and AddedInputs (an added
// input the file does not name takes its initial value). Returns 0 when the file was opened and
// read to its end (unknown keywords included), -1 when it could not be opened or read, or names
// two kinds of part at once; it shows no message for -1, and data_file_error() then says why.
[[nodiscard]] int read_gear_data_file();

// Why the last read_gear_data_file returned -1 ("No such file or directory").
const std::string& data_file_error();

// The name the last failed read_gear_data_file looked for when the extension made it another
// than the data-file name ("noext.gr" for "noext"); empty otherwise.
const std::string& data_file_tried();

// Writes a data file from `values` under the dialog's data-file name, or under the design-file
// name (extension replaced) when the data-file name is empty. Problems are shown in an error box.
// The text a data file of `values` and `added` holds, as the writer writes it.
std::string gear_data_file_text(const GearParameterRecord& values, const AddedInputRecord& added);

// The added inputs written are those of AddedInputs.
void write_gear_data_file(const GearParameterRecord& values, const char* data_name,
                          const char* dsn_name);
void write_gear_data_file(const GearParameterRecord& values, const AddedInputRecord& added,
                          const char* data_name, const char* dsn_name);

}  // namespace gear
