// The table of the gear's inputs and the helpers that read and write a value through it.
#include "gear/gear_inputs.hpp"

#include <cmath>

#include "base/assert.hpp"

namespace gear {

namespace {

using P = GearParameterRecord;
using A = AddedInputRecord;

// A range that is empty, for the inputs the dialog does not bound.
constexpr double no_minimum = 1.0;
// Paired with the minimum of 1.0 above, this makes has_range false, since 1.0 <= 0.0 does not
// hold. within_range would then refuse every value, so ask has_range before applying the bounds of
// a row.
constexpr double no_maximum = 0.0;

// External must stay first and keep its empty keyword: no line of a data file can name it, so a
// file that sets neither of the others leaves no flag set and settle_choices falls back to
// choices[0]. The keywords are in capitals because same_keyword raises only the text read from the
// file. A choice's position is also its bit in ChoicesSeen.
constexpr InputChoice part_kinds[] = {
    {static_cast<std::int32_t>(PartKind::external), "", "", "External"},
    {static_cast<std::int32_t>(PartKind::internal), "INTERNAL_GEAR", "Internal_gear", "Internal"},
    {static_cast<std::int32_t>(PartKind::rack), "RACK", "Rack", "Rack"},
};

// One input a row reads better than the formatter's wrapping.
// clang-format off
constexpr GearInput inputs[] = {
    // member, field,
    //   file form, keyword, file label, file order, added,
    //   control id, control, dialog label, unit,
    //   minimum, maximum, digits, after the pitch check, choices,
    //   control place, label place (added inputs)
    {"diametral_pitch", &P::diametral_pitch,
     FileForm::real, "DIAMETRAL_PITCH", "Diametral_pitch   \t", 4, false,
     ids::diametral_pitch, InputControl::platform_real, "Diametral Pitch", "teeth per unit of pitch diameter",
     no_minimum, no_maximum, 0, false, {}, {}, {}},
    {"dsn_file", &P::dsn_file,
     FileForm::none, "", "", 0, false,
     ids::dsn_file, InputControl::text_field, "DSN File", "",
     no_minimum, no_maximum, 0, false, {}, {}, {}},
    {"data_file", &P::data_file,
     FileForm::none, "", "", 0, false,
     ids::data_file, InputControl::text_field, "Data File", "",
     no_minimum, no_maximum, 0, false, {}, {}, {}},
    {"layer", &P::layer,
     FileForm::integer, "LAYER", "Layer             \t", 2, false,
     ids::layer, InputControl::unsigned_field, "Layer", "",
     0, 255, 0, false, {}, {}, {}},
    // The colour list holds the colours 0 to 15, and the run refuses any other colour a data file
    // gives, as well as the -1 of a list with none chosen.
    {"color", &P::color,
     FileForm::integer, "COLOR", "Color             \t", 1, false,
     ids::color, InputControl::colour_list, "Color", "",
     0, 15, 0, false, {}, {}, {}},
    {"shaved", &P::shaved,
     FileForm::flag, "SHAVED", "Shaved", 9, false,
     ids::shaved, InputControl::check_box, "Shaved Teeth", "",
     no_minimum, no_maximum, 0, false, {}, {}, {}},
    {"whole_gear", &P::whole_gear,
     FileForm::flag, "WHOLE_GEAR", "Whole_gear", 10, false,
     ids::whole_gear, InputControl::check_box, "Make the whole gear", "",
     no_minimum, no_maximum, 0, false, {}, {}, {}},
    {"num_teeth", &P::num_teeth,
     FileForm::integer, "NUM_TEETH", "Num_teeth         \t", 3, false,
     ids::num_teeth, InputControl::unsigned_field, "No. of Teeth", "",
     1, 65535, 0, false, {}, {}, {}},
    {"fillet_radius", &P::fillet_radius,
     FileForm::real, "FILLET_RADIUS", "Fillet_radius     \t", 5, false,
     ids::fillet_radius, InputControl::module_real, "Fillet radius", "drawing units",
     0.0, 1.0e12, 15, false, {}, {}, {}},
    {"backlash", &P::backlash,
     FileForm::real, "BACKLASH", "Backlash          \t", 7, false,
     ids::backlash, InputControl::module_real, "Backlash", "drawing units",
     0.0, 1.0e8, 15, false, {}, {}, {}},
    {"base_fillet_radius", &P::base_fillet_radius,
     FileForm::real, "BASE_FILLET_RADIUS", "Base_fillet_radius\t", 6, false,
     ids::base_fillet_radius, InputControl::module_real, "Base fillet radius", "drawing units",
     0.0, 1.0e9, 15, false, {}, {}, {}},
    {"pressure_angle", &P::pressure_angle,
     FileForm::real, "PRESSURE_ANGLE", "Pressure_angle        ", 8, false,
     ids::pressure_angle, InputControl::module_real, "Pressure angle", "degrees",
     0.0, 90.0, 15, true, {}, {}, {}},

    // The inputs this project adds.
    {"profile_shift", &A::profile_shift,
     FileForm::real, "PROFILE_SHIFT", "Profile_shift     \t", 0, true,
     ids::profile_shift, InputControl::module_real, "Profile shift", "modules",
     -1.0, 1.5, 15, false, {},
     {181, 64, 27, 12}, {129, 66, 51, 10}},
    {"generated_root", &A::generated_root,
     FileForm::flag, "GENERATED_ROOT", "Generated_root", 0, true,
     ids::generated_root, InputControl::check_box, "Generated root", "",
     no_minimum, no_maximum, 0, false, {},
     {129, 78, 79, 10}, {}},
    {"tip_shortening", &A::tip_shortening,
     FileForm::real, "TIP_SHORTENING", "Tip_shortening    \t", 0, true,
     ids::tip_shortening, InputControl::module_real, "Tip shortening", "modules",
     0.0, 1.0, 15, false, {},
     {181, 92, 27, 12}, {129, 94, 51, 10}},
    {"part_kind", &A::part_kind,
     FileForm::choice, "", "", 0, true,
     ids::part_kind, InputControl::choice_list, "External / Internal / Rack", "",
     no_minimum, no_maximum, 0, false, part_kinds,
     {129, 121, 79, 45}, {129, 110, 118, 10}},
};
// clang-format on

const GearParameterRecord initial_parameter_values = initial_parameters;
const AddedInputRecord initial_added_values = initial_added_inputs;

}  // namespace

// The span views a constant array with static storage, so it and the row indices stay valid for
// the whole run. ChoicesSeen relies on this by keeping one entry per row index, and added inputs
// are written to a data file in row order.
std::span<const GearInput> gear_inputs() { return inputs; }

// Finds a row by its exact member name, case included. The name has to be in the table; asking for
// another is a programming error, not a condition to test for.
const GearInput& gear_input(std::string_view member) {
    for (const GearInput& input : inputs) {
        if (member == input.member) return input;
    }
    COGMAKER_ASSERT(false, "no gear input of that name");
    // Reached only if the assertion lets control continue; a reference must refer to some row, so
    // the first one stands in.
    return inputs[0];
}

// Unlike gear_input, an id without a row is an ordinary outcome here: the result is then null and
// the caller has to test it.
const GearInput* gear_input_of_control(int control_id) {
    for (const GearInput& input : inputs) {
        if (input.control_id == control_id) return &input;
    }
    return nullptr;
}

double input_value(const GearInput& input, const GearParameterRecord& parameters,
                   const AddedInputRecord& added) {
    // The type of the member pointer held in the row selects both the record to read and the
    // conversion. A new field type in the variant needs an overload here and in Writer, or
    // std::visit does not compile. A 32-bit integer is represented exactly in the double returned.
    struct Reader {
        const GearParameterRecord& p;
        const AddedInputRecord& a;
        double operator()(double P::*f) const { return p.*f; }
        double operator()(std::int32_t P::*f) const { return p.*f; }
        // A file name has no numeric form; this 0.0 cannot be told from a real zero, so callers
        // that care must check the field type first.
        double operator()(char (P::*)[file_name_size]) const { return 0.0; }
        double operator()(double A::*f) const { return a.*f; }
        double operator()(std::int32_t A::*f) const { return a.*f; }
        // The same number that part_kinds stores as a choice's value, which lets data_file_lines
        // find the chosen label by comparing the two.
        double operator()(PartKind A::*f) const { return static_cast<std::int32_t>(a.*f); }
    };
    return std::visit(Reader{parameters, added}, input.field);
}

// Stores without checking the row's minimum and maximum. For integer fields the value must fit 32
// bits once truncated, because converting NaN or a larger number is undefined; parse_piece calls
// integer_fits first for that reason. A fraction is cut toward zero, so 2.9 becomes 2.
void set_input_value(const GearInput& input, GearParameterRecord& parameters,
                     AddedInputRecord& added, double value) {
    struct Writer {
        GearParameterRecord& p;
        AddedInputRecord& a;
        double v;
        void operator()(double P::*f) const { p.*f = v; }
        void operator()(std::int32_t P::*f) const { p.*f = static_cast<std::int32_t>(v); }
        // File names are left untouched, whatever value is passed.
        void operator()(char (P::*)[file_name_size]) const {}
        void operator()(double A::*f) const { a.*f = v; }
        void operator()(std::int32_t A::*f) const { a.*f = static_cast<std::int32_t>(v); }
        void operator()(PartKind A::*f) const {
            // Nothing here checks that the number names a part kind; settle_choices passes only
            // values taken from the row's choices.
            a.*f = static_cast<PartKind>(static_cast<std::int32_t>(v));
        }
    };
    std::visit(Writer{parameters, added, value}, input.field);
}

// Reads the initial records through the same field pointer as the live ones, so the exact
// comparison in data_file_lines holds for an input that was never changed.
double initial_input_value(const GearInput& input) {
    return input_value(input, initial_parameter_values, initial_added_values);
}

// Equal bounds still count as a range, one that admits a single value.
bool has_range(const GearInput& input) { return input.minimum <= input.maximum; }

// Both bounds are included: for the layer row 0 and 255 pass and 256 fails.
bool within_range(const GearInput& input, double value) {
    return value >= input.minimum && value <= input.maximum;  // NaN fails
}

// Decided by the field's type, not its current value. Flags and the part kind count as whole
// numbers, and so do the file name fields, because they are not double either.
bool is_whole_number(const GearInput& input) {
    return !std::holds_alternative<double P::*>(input.field) &&
           !std::holds_alternative<double A::*>(input.field);
}

// Copies row by row, so a record member without a row keeps the target's value. With
// before_pitch_check set, the target also keeps its own pressure_angle, the one row marked as
// coming after that check.
void copy_gear_inputs(const GearParameterRecord& from_parameters,
                      const AddedInputRecord& from_added, GearParameterRecord& to_parameters,
                      AddedInputRecord& to_added, bool before_pitch_check) {
    for (const GearInput& input : inputs) {
        if (std::holds_alternative<char(P::*)[file_name_size]>(input.field)) continue;
        if (before_pitch_check && input.after_pitch_check) continue;
        set_input_value(input, to_parameters, to_added,
                        input_value(input, from_parameters, from_added));
    }
}

}  // namespace gear
