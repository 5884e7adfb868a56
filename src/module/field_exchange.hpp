// The module's own exchange rule for the real-valued fields of the gear dialog (fillet radius,
// base fillet radius, backlash, pressure angle, and the added profile shift and tip shortening):
// shown in fixed notation with the trailing zeros trimmed, parsed strictly, and range-checked
// with the limits in fixed notation.
#pragma once

#include <string>
#include <string_view>

#include "dialog/dialog.hpp"

namespace gear {

// The digits the dialog passes: the minimum width and the number of decimals of the notation.
inline constexpr int real_field_digits = 15;

// Reading back takes only this many characters of a field's text.
inline constexpr std::size_t real_field_chars = 63;

// Loading: the value with `digits` decimals, trailing zeros trimmed ("0.05", "20.0"). Reading
// back: the first 63 characters parsed by parse_real_text; on failure "Please enter a number.",
// the focus on the field and the value left as it was.
void exchange_real_field(dialog::CDataExchange& dx, int id, double& value, int digits);

// Reading back: the value must not be below `minimum` nor above `maximum` (NaN fails); otherwise
// "Please enter a number between %1 and %2." with both limits in 15-decimal fixed notation, and
// the focus on the field read back last. Does nothing when loading.
void validate_real_range(dialog::CDataExchange& dx, double value, double minimum, double maximum);

// Blanks and tabs around a decimal number and nothing else; a zero result only from a text that
// starts with the digit 0. On success sets `value`.
bool parse_real_text(std::string_view text, double& value);

// Removes the zeros at the end of the text back toward its first decimal point, always keeping
// the digit right after the point; a text without a point stays as it is.
void trim_trailing_zeros(std::string& text);

// printf's "%-*.*f" with `digits` as width and precision, as the platform's C library prints it:
// at most 17 significant digits, the later ones written as 0, so 123.456 gives
// 123.456000000000000 rather than the exact binary expansion.
std::string format_fixed_real(double value, int digits);

}  // namespace gear
