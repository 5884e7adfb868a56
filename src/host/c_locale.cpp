// C-locale formatting and parsing.
#include "host/c_locale.hpp"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host {

// The locale object is made once, at the first call, and kept for the rest of the process. It is
// null if newlocale failed, so both users below test for that.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// uselocale changes the calling thread alone and returns its former locale for the destructor to
// put back; previous_ stays null when nothing was switched.
CLocaleScope::CLocaleScope()
    : previous_(c_locale() != nullptr ? uselocale(c_locale()) : static_cast<locale_t>(nullptr)) {}

CLocaleScope::~CLocaleScope() {
    if (previous_ != nullptr) uselocale(previous_);
}

std::string format_c(const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        // One byte more than the text, for the terminating null, which the assign leaves out.
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(size));
    }
    va_end(again);
    return text;
}

double strtod_c(const char* text, char** end) {
    if (c_locale() != nullptr) return strtod_l(text, end, c_locale());
    return std::strtod(text, end);
}

}  // namespace host
