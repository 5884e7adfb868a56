// Full-length printf-style formatting.
#include "base/format.hpp"

#include <cstdio>

namespace base {

std::string format_v(const char* format, std::va_list args) {
    if (format == nullptr) return {};
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (length > 0) {
        // One byte more for the terminator vsnprintf writes, dropped again afterwards.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace base
