// The one table of the gear's inputs. Each input is described once: the field that holds it,
// its data-file keyword and the label it is written with, its dialog control and label, its
// unit, its range (whose refusal names the label and both ends), the digits its field shows, and
// its initial value (the record's). The data-file reader and writer, the run's range checks, the
// gear dialog's exchange and the preview's read-back work from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "gear/records.hpp"

namespace gear {

// The ids of the gear dialog's controls of the inputs (its buttons are in module/gear_dialog.hpp).
namespace ids {
inline constexpr int dsn_file = 103;
inline constexpr int num_teeth = 1002;
inline constexpr int diametral_pitch = 1001;
inline constexpr int fillet_radius = 1007;
inline constexpr int base_fillet_radius = 1010;
inline constexpr int backlash = 1009;
inline constexpr int layer = 1005;
inline constexpr int color = 198;
inline constexpr int shaved = 1006;
inline constexpr int whole_gear = 1008;
inline constexpr int data_file = 101;
inline constexpr int pressure_angle = 199;
inline constexpr int profile_shift = 1011;
inline constexpr int tip_shortening = 1012;
inline constexpr int generated_root = 1013;
inline constexpr int part_kind = 1014;
}  // namespace ids

// Where an input's value lives: a field of GearParameters or of AddedInputs.
using InputField =
    std::variant<double GearParameterRecord::*, std::int32_t GearParameterRecord::*,
                 char (GearParameterRecord::*)[file_name_size], double AddedInputRecord::*,
                 std::int32_t AddedInputRecord::*, PartKind AddedInputRecord::*>;

// How the data file holds a value: a real ("%f"), a whole number ("%d", read truncated toward
// zero), a flag (the bare keyword sets it, a number after it clears it when 0), a choice of
// flags (one keyword per choice, each a flag; none set is the first choice), or not at all.
enum class FileForm { none, real, integer, flag, choice };

// The gear dialog's control of an input.
enum class InputControl {
    none,
    platform_real,   // an edit field under the platform's rule for reals
    module_real,     // an edit field under the module's rule (fixed notation, trimmed zeros)
    unsigned_field,  // an edit field of a whole number of at least 0
    text_field,
    colour_list,  // a drop-down list whose item index is the value
    check_box,
    choice_list,  // a drop-down list of the choices, in their order
};

// Where an added input's control and its label sit in the gear dialog, in dialog units (the
// specified controls are placed by the dialog's template itself). A zero width: none.
struct InputPlace {
    int x, y, width, height;
};

// One choice of an input that is a choice of flags.
struct InputChoice {
    std::int32_t value;
    std::string_view keyword;  // upper case
    const char* file_label;    // as written
    const char* dialog_item;
};

struct GearInput {
    const char* member;  // the field's name
    InputField field;
    // The data file. An added input takes its initial value when a file does not name it, and
    // is written after the specified keywords, only when it is not its initial value.
    FileForm file_form;
    std::string_view keyword;  // upper case; the reader compares regardless of case
    const char* file_label;    // as written, with the blanks that align the values
    int file_order;            // the place of the specified lines, from 1; 0 for added inputs
    bool added;
    // The dialog.
    int control_id;
    InputControl control;
    const char* dialog_label;
    const char* unit;
    // The range, both ends included; empty when minimum > maximum. A value outside it is refused
    // with "<label> is <value>. Please enter an integer (a number) between <min> and <max>."
    double minimum;
    double maximum;
    int digits;  // the decimals a module_real field shows
    // The run puts the value into GearParameters only once the diametral pitch has passed Accept's
    // check, so that a refused Accept leaves it as it was.
    bool after_pitch_check;
    std::span<const InputChoice> choices;
    // The place of an added input's control, and of its label (none for a check box, whose text
    // is its label).
    InputPlace control_place;
    InputPlace label_place;
};

// Every input, in the order of the dialog's exchange (added inputs last).
std::span<const GearInput> gear_inputs();

// The input held in the field named `member`; the program stops on a name that is not there.
const GearInput& gear_input(std::string_view member);

// The input whose dialog control has `control_id`, or nullptr.
const GearInput* gear_input_of_control(int control_id);

// The value of a number, flag or choice input as a double (whole numbers exactly), and setting
// it (whole numbers from a value already within their type).
[[nodiscard]] double input_value(const GearInput& input, const GearParameterRecord& parameters,
                                 const AddedInputRecord& added);
void set_input_value(const GearInput& input, GearParameterRecord& parameters,
                     AddedInputRecord& added, double value);

// The value a freshly loaded module holds.
[[nodiscard]] double initial_input_value(const GearInput& input);

// Whether an input has a range, and whether `value` is within it (NaN is not).
[[nodiscard]] bool has_range(const GearInput& input);
[[nodiscard]] bool within_range(const GearInput& input, double value);

// Whether the input is a whole number (a file's integer, a flag, a choice).
[[nodiscard]] bool is_whole_number(const GearInput& input);

// Copies every number, flag and choice input from one pair of records to the other; with
// `before_pitch_check` only those that Accept copies before its pitch check.
void copy_gear_inputs(const GearParameterRecord& from_parameters,
                      const AddedInputRecord& from_added, GearParameterRecord& to_parameters,
                      AddedInputRecord& to_added, bool before_pitch_check = false);

}  // namespace gear
