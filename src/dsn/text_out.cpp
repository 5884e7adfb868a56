// Text output in large pieces, exact numbers and JSON strings.
#include "dsn/text_out.hpp"

#include <charconv>
#include <cstdio>
#include <string>

namespace dsn {

TextOut& TextOut::operator<<(double v) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, v);
    return *this << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

bool TextOut::flush() {
    if (string_) {
        *string_ += buffer_;
    } else if (!buffer_.empty() &&
               std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    return string_ || !std::ferror(file_);
}

std::string exact(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string json_text(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace dsn
