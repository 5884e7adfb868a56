// The module's exchange rule for real-valued fields: fixed notation with trimmed zeros, a strict
// parse, and a range check that names its limits.
#include "module/field_exchange.hpp"

#include <cmath>
#include <cstdlib>

#include "base/c_locale.hpp"
#include "dialog/exchange.hpp"

namespace gear {

namespace {

// The platform's C library produces at most this many significant digits in fixed notation.
constexpr int printed_significant_digits = 17;

}  // namespace

// Values whose digits up to the last decimal number 17 or fewer go straight to printf. For the
// others the 17 significant digits are taken from the scientific form and laid out by hand, with
// zeros after them.
std::string format_fixed_real(double value, int digits) {
    if (digits < 0) digits = 0;
    // Infinity and NaN print without an exponent, so the parsing below would have nothing to read.
    if (!std::isfinite(value) || value == 0.0)
        return base::format_c("%-*.*f", digits, digits, value);
    // The 17 significant digits, rounded once, and the exponent of the rounded value.
    const std::string scientific = base::format_c("%.*e", printed_significant_digits - 1, value);
    const std::size_t e = scientific.find('e');
    // The exponent is read after rounding, so a value that rounds up to the next power of ten
    // already counts its extra integer digit. 123.456 gives exponent 2 and three integer digits;
    // with 15 decimals that makes 18, one too many for printf.
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const int integer_digits = exponent + 1;
    if (integer_digits + digits <= printed_significant_digits) {
        return base::format_c("%-*.*f", digits, digits, value);
    }
    const bool negative = scientific[0] == '-';
    std::string significant;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') significant += scientific[i];
    }
    const int count = static_cast<int>(significant.size());
    std::string integer_part;
    std::string fraction;
    if (integer_digits > 0) {
        const int taken = std::min(count, integer_digits);
        integer_part = significant.substr(0, static_cast<std::size_t>(taken));
        // Beyond 17 integer digits the rest are zeros: 1e20 has 21, so four are appended and the
        // fraction starts empty.
        integer_part.append(static_cast<std::size_t>(integer_digits - taken), '0');
        if (integer_digits < count)
            fraction = significant.substr(static_cast<std::size_t>(integer_digits));
    } else {
        integer_part = "0";
        // Zeros between the point and the first significant digit: 0.05 has exponent -2, so one
        // zero goes in front.
        fraction.assign(static_cast<std::size_t>(-integer_digits), '0');
        fraction += significant;
    }
    // This only lengthens the fraction: more than 17 digits were asked for, so no digit is cut off
    // unrounded.
    fraction.resize(static_cast<std::size_t>(digits), '0');
    std::string text = (negative ? "-" : "") + integer_part;
    if (digits > 0) text += "." + fraction;
    if (static_cast<int>(text.size()) < digits)
        text.append(static_cast<std::size_t>(digits) - text.size(), ' ');
    return text;
}

void trim_trailing_zeros(std::string& text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return;
    // The digit right after the point always stays.
    while (text.size() > point + 2 && text.back() == '0') text.pop_back();
}

bool parse_real_text(std::string_view text, double& value) {
    return dialog::parse_real(text, value);
}

void exchange_real_field(dialog::CDataExchange& dx, int id, double& value, int digits) {
    // After a failed field the later ones are skipped, so one pass shows one message.
    if (dx.Failed()) return;
    dialog::CControl& field = dx.PrepareEditCtrl(id);
    if (!dx.SaveAndValidate()) {
        std::string text = format_fixed_real(value, digits);
        trim_trailing_zeros(text);
        field.SetText(text);
        return;
    }
    double read = 0.0;
    // A longer text is cut rather than refused, and its first 63 characters must parse by
    // themselves.
    if (!parse_real_text(std::string_view(field.GetText()).substr(0, real_field_chars), read)) {
        dialog::message_box(dialog::message_enter_number);
        dx.Fail();
        return;
    }
    value = read;
}

void validate_real_range(dialog::CDataExchange& dx, double value, double minimum, double maximum) {
    if (dx.Failed() || !dx.SaveAndValidate()) return;
    // Both limits are allowed. The test asks for being inside because every comparison with NaN is
    // false, which sends NaN on to the message.
    if (value >= minimum && value <= maximum) return;
    dialog::message_box(dialog::format_message(dialog::message_real_range,
                                               format_fixed_real(minimum, real_field_digits),
                                               format_fixed_real(maximum, real_field_digits)));
    dx.Fail();
}

}  // namespace gear
