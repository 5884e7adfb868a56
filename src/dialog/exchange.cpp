// The platform's exchange rules, parse rules and display formats.
#include "dialog/exchange.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/c_locale.hpp"

namespace dialog {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Returns the size of the text when only blanks are left, so callers can compare the result with
// the size to learn whether the text is used up.
std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

// Removes the trailing zeros of a fraction, keeping the point.
void drop_fraction_zeros(std::string& digits) {
    // Zeros of a whole number such as "100" carry value, so text without a point stays as it is.
    // With a point, the loop stops there at the latest: "2.500" becomes "2.5" and "2.000" becomes
    // "2.".
    if (digits.find('.') == std::string::npos) return;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

// One pass over the pattern: inserted text is not scanned again, so a limit that itself held "%2"
// would stay literal. A '%' before any other character, or at the end, is copied unchanged.
std::string format_message(std::string_view pattern, std::string_view first,
                           std::string_view second) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? first : second;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string format_general_real(double value) {
    // Infinity and NaN print without an exponent, which the steps below split at.
    if (!std::isfinite(value)) return base::format_c("%g", value);
    // 15 significant digits, rounded once; the exponent of the rounded digits decides the
    // notation, so 0.09999999999999999 shows as 0.1.
    const std::string scientific = base::format_c("%.14e", value);
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    // Zero takes the exponent form despite its exponent of 0, and shows as "0.e+000".
    if (value != 0.0 && exponent >= -1 && exponent < 15) {
        // "#" keeps the point when no decimals are left (999999999999999.).
        std::string fixed = base::format_c("%#.*f", 14 - exponent, value);
        drop_fraction_zeros(fixed);
        return fixed;
    }
    std::string mantissa = scientific.substr(0, e);
    drop_fraction_zeros(mantissa);
    // The sign is written apart from the digits because %03d would count a minus in its width;
    // 1e15 becomes "1.e+015".
    return mantissa + base::format_c("e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
}

bool parse_real(std::string_view text, double& value) {
    // strtod needs a terminated string, which a view cut out of a longer text does not give.
    const std::string copy(text);
    const std::size_t start = skip_blanks(copy, 0);
    const char* begin = copy.c_str() + start;
    char* end = nullptr;
    const double number = base::strtod_c(begin, &end);
    // Decimal notation only: the characters strtod took are signs, digits, points and exponents.
    for (const char* p = begin; p < end; ++p) {
        if (std::strchr("+-0123456789.eE", *p) == nullptr) return false;
    }
    if (!std::isfinite(number)) return false;
    // When strtod finds no number it returns 0 and leaves `end` at `begin`, so blank text and
    // "abc" are turned away here too.
    if (number == 0.0 && copy[start] != '0') return false;
    const std::size_t stop = skip_blanks(copy, static_cast<std::size_t>(end - copy.c_str()));
    if (stop != copy.size()) return false;
    value = number;
    return true;
}

bool parse_unsigned(std::string_view text, unsigned& value) {
    constexpr std::uint64_t largest = 0xFFFFFFFFu;
    std::size_t at = skip_blanks(text, 0);
    // Taken before the sign is skipped, so "+0" and "-0" fail the zero test at the end.
    const char first = at < text.size() ? text[at] : '\0';
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint64_t number = 0;
    bool saturated = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // `number` is at most 4294967295 before this step, so the product fits in 64 bits however
        // many digits follow.
        number = number * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (number > largest) {
            number = largest;
            saturated = true;
        }
        ++at;
    }
    if (skip_blanks(text, at) != text.size()) return false;
    std::uint32_t result = static_cast<std::uint32_t>(number);
    // "-5" gives 4294967291, while "-4294967296" has saturated and stays 4294967295 without being
    // negated.
    if (negative && !saturated) result = static_cast<std::uint32_t>(0u - result);
    if (result == 0 && first != '0') return false;
    value = result;
    return true;
}

void exchange_real(CDataExchange& dx, int id, double& value) {
    if (dx.Failed()) return;
    CControl& field = dx.PrepareEditCtrl(id);
    if (!dx.SaveAndValidate()) {
        field.SetText(format_general_real(value));
        return;
    }
    double read = 0.0;
    // Characters past the limit are ignored without a message, whatever they are. On failure
    // `value` keeps what it held.
    if (!parse_real(std::string_view(field.GetText()).substr(0, platform_field_chars), read)) {
        message_box(message_enter_number);
        dx.Fail();
        return;
    }
    value = read;
}

void exchange_text(CDataExchange& dx, int id, std::string& value) {
    if (dx.Failed()) return;
    CControl& field = dx.PrepareEditCtrl(id);
    if (dx.SaveAndValidate()) {
        value = field.GetText();
    } else {
        field.SetText(value);
    }
}

void exchange_unsigned(CDataExchange& dx, int id, unsigned& value) {
    if (dx.Failed()) return;
    CControl& field = dx.PrepareEditCtrl(id);
    if (!dx.SaveAndValidate()) {
        field.SetText(base::format_c("%u", value));
        return;
    }
    unsigned read = 0;
    if (!parse_unsigned(std::string_view(field.GetText()).substr(0, platform_field_chars), read)) {
        message_box(message_enter_positive_integer);
        dx.Fail();
        return;
    }
    value = read;
}

void exchange_list_index(CDataExchange& dx, int id, int& index) {
    if (dx.Failed()) return;
    CControl& list = dx.PrepareCtrl(id);
    if (dx.SaveAndValidate()) {
        index = list.GetCurSel();
    } else {
        list.SetCurSel(index);
    }
}

void exchange_check(CDataExchange& dx, int id, int& value) {
    if (dx.Failed()) return;
    CControl& box = dx.PrepareCtrl(id);
    if (dx.SaveAndValidate()) {
        // The indeterminate state reads back as 0, so a 2 that was loaded does not survive a save.
        value = box.GetCheck() == 1 ? 1 : 0;
        return;
    }
    // This writes through the reference: loading also changes the caller's own value when it is
    // out of range.
    if (value < 0 || value > 2) value = 0;
    box.SetCheck(value);
}

// It prepares no control itself, so it must directly follow the exchange of the value it checks,
// or the failure would land on another field. That exchange has already stored the value, which
// therefore stays changed when the range check fails.
void validate_unsigned_range(CDataExchange& dx, unsigned value, unsigned minimum,
                             unsigned maximum) {
    if (dx.Failed() || !dx.SaveAndValidate()) return;
    if (value >= minimum && value <= maximum) return;
    message_box(format_message(message_integer_range, base::format_c("%u", minimum),
                               base::format_c("%u", maximum)));
    dx.Fail();
}

}  // namespace dialog
