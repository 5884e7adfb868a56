// C-locale formatting and parsing.
#include "base/c_locale.hpp"

#include <locale.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/format.hpp"

namespace base {

// Created once, on the first call, and kept for the life of the process; null if newlocale fails,
// which callers check for.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// uselocale switches the calling thread only and returns the locale it replaces, kept for the
// destructor.
CLocaleScope::CLocaleScope()
    : previous_(c_locale() != nullptr ? uselocale(c_locale()) : static_cast<locale_t>(nullptr)) {}

CLocaleScope::~CLocaleScope() {
    if (previous_ != nullptr) uselocale(previous_);
}

std::string format_c(const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    std::string text = format_v(format, args);
    va_end(args);
    return text;
}

// to_chars ignores the locale and writes no terminator, so result.ptr marks the end: 1234.5 at 3
// digits gives 1.23e+03.
std::string significant(double value, int digits) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

double strtod_c(const char* text, char** end) {
    if (c_locale() != nullptr) return strtod_l(text, end, c_locale());
    return std::strtod(text, end);
}

}  // namespace base
