// The platform's exchange rules between a dialog's values and its fields, with their parse rules,
// display formats and validation messages. Each rule loads the field when the context loads,
// and reads it back and checks it when the context saves; once the context has failed, every
// rule does nothing.
#pragma once

#include <string>
#include <string_view>

#include "dialog/dialog.hpp"

namespace dialog {

// The platform's validation messages; %1 and %2 are the limits.
inline constexpr const char* message_enter_number = "Please enter a number.";
inline constexpr const char* message_enter_positive_integer = "Please enter a positive integer.";
inline constexpr const char* message_integer_range = "Please enter an integer between %1 and %2.";
inline constexpr const char* message_real_range = "Please enter a number between %1 and %2.";

// Reading back takes only this many characters of a field's text.
inline constexpr std::size_t platform_field_chars = 31;

// Puts `first` and `second` in place of %1 and %2.
std::string format_message(std::string_view pattern, std::string_view first,
                           std::string_view second);

// The platform's general real format with 15 significant digits: fixed notation from 0.1 up to
// below 10 to the power 15 (judged on the rounded digits), exponent notation with a sign and
// three digits otherwise; trailing zeros of the fraction go, the point stays: 2 shows as "2.",
// 2.5 as "2.5", 0.05 as "5.e-002".
std::string format_general_real(double value);

// The platform's real parse: blanks and tabs around a decimal number, nothing else. A zero result
// counts only when the text starts with the digit 0, so "-0", "+0", ".0" and an empty text fail.
// Only decimal notation is taken: the spellings of infinity, NaN and hexadecimal numbers that this
// C library's strtod also knows fail, as does a number too large for a double.
bool parse_real(std::string_view text, double& value);

// The platform's unsigned parse: blanks and tabs, an unsigned decimal number (a '-' sign negates
// it modulo 2 to the power 32, so "-1" reads as 4294967295; numbers too large read as
// 4294967295), then only blanks and tabs. A zero result counts only when the text starts with
// the digit 0.
bool parse_unsigned(std::string_view text, unsigned& value);

// A real shown in the general format; read back from its first 31 characters ("Please enter a
// number." on failure). No range.
void exchange_real(CDataExchange& dx, int id, double& value);
// The whole text, both ways.
void exchange_text(CDataExchange& dx, int id, std::string& value);
// Decimal digits; read back from the first 31 characters by the unsigned parse ("Please enter
// a positive integer." on failure).
void exchange_unsigned(CDataExchange& dx, int id, unsigned& value);
// The index of the selected item of a list: loading selects that item (nothing when there is no
// such item); reading back gives the selected index or -1.
void exchange_list_index(CDataExchange& dx, int id, int& index);
// A check box: loading checks it for 1 (a value outside 0 to 2 is first set to 0); reading back
// gives 1 when checked, else 0.
void exchange_check(CDataExchange& dx, int id, int& value);
// When reading back: the value must lie in [minimum, maximum] ("Please enter an integer between
// %1 and %2." otherwise, the focus on the field prepared last).
void validate_unsigned_range(CDataExchange& dx, unsigned value, unsigned minimum, unsigned maximum);

}  // namespace dialog
