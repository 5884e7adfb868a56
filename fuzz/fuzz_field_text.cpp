// Any bytes as the text of a real-valued dialog field: the strict parse accepts only finite
// numbers, and a value it accepts, shown as the dialog shows it and read back, comes back to
// within the fifteen decimals and seventeen digits that the field holds. The pitch field's
// general format (15 significant digits) and the whole-number fields' parse take the same text.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialog/exchange.hpp"
#include "fuzz_support.hpp"
#include "module/field_exchange.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::string_view read = std::string_view(typed).substr(0, gear::real_field_chars);

    unsigned whole = 7;
    if (!dialog::parse_unsigned(typed, whole) && whole != 7)
        fuzz_support::fail("a refused whole number changed the value");

    double general = 0.0;
    if (dialog::parse_real(typed, general)) {
        if (!std::isfinite(general)) fuzz_support::fail("the pitch field took a non-finite value");
        const std::string shown = dialog::format_general_real(general);
        double back = 0.0;
        if (!dialog::parse_real(shown, back) && general != 0.0)
            fuzz_support::fail("the pitch field refuses what it shows");
        if (!(std::fabs(back - general) <= 1e-14 * std::fabs(general)))
            fuzz_support::fail("the pitch field reads back as another value");
    }

    double value = 12345.0;
    if (!gear::parse_real_text(read, value)) {
        if (value != 12345.0) fuzz_support::fail("a refused text changed the value");
        return 0;
    }
    if (!std::isfinite(value)) fuzz_support::fail("an accepted text is not a finite number");

    std::string shown = gear::format_fixed_real(value, gear::real_field_digits);
    const std::size_t point = shown.find('.');
    if (point == std::string::npos || shown.size() - point - 1 != gear::real_field_digits)
        fuzz_support::fail("the field is not shown with fifteen decimals");
    gear::trim_trailing_zeros(shown);
    std::string again = shown;
    gear::trim_trailing_zeros(again);
    if (again != shown) fuzz_support::fail("trimming twice trims more");

    // A negative value that shows as zero ("-0.0") is refused on the way back, as a typed -0 is.
    if (shown.rfind("-0.0", 0) == 0 && shown.find_first_not_of("-0.") == std::string::npos)
        return 0;
    double back = 0.0;
    if (!gear::parse_real_text(shown, back)) fuzz_support::fail("the shown text is refused");
    if (!(std::fabs(back - value) <= 1e-15 + 2e-16 * std::fabs(value)))
        fuzz_support::fail("the shown text reads back as another value");
    return 0;
}
