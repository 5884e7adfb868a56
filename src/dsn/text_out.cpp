// Text output in large pieces, exact numbers and JSON strings.
#include "dsn/text_out.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace dsn {

TextOut::TextOut(std::FILE* to) : file_(to), buffer_(new char[block]) {
    begin_ = end_ = buffer_.get();
    limit_ = begin_ + block;
}

void TextOut::make_room(std::size_t n) {
    if (file_) {
        flush();
        return;
    }
    // While text is being added the string stands at its full size, the text running from its
    // start to end_; it grows at least twofold, so that adding stays cheap.
    const std::size_t used =
        end_ ? static_cast<std::size_t>(end_ - string_->data()) : string_->size();
    string_->resize(std::max({used + n, 2 * used, string_->capacity(), std::size_t(64)}));
    end_ = string_->data() + used;
    limit_ = string_->data() + string_->size();
}

TextOut& TextOut::put_long(std::string_view s) {
    if (file_) {
        flush();
        if (s.size() >= block) {
            std::fwrite(s.data(), 1, s.size(), file_);
            return *this;
        }
    } else {
        make_room(s.size());
    }
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
    return *this;
}

void TextOut::put_block(std::string_view s) {
    if (!file_ || s.size() < number_room * 256) {
        *this << s;
        return;
    }
    flush();
    std::fwrite(s.data(), 1, s.size(), file_);
}

bool TextOut::flush() {
    if (string_) {
        if (end_) string_->resize(static_cast<std::size_t>(end_ - string_->data()));
        end_ = limit_ = nullptr;
        return true;
    }
    const std::size_t size = static_cast<std::size_t>(end_ - begin_);
    end_ = begin_;
    if (size > 0 && std::fwrite(begin_, 1, size, file_) != size) return false;
    return !std::ferror(file_);
}

std::string exact(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

void put_json_text(TextOut& out, std::string_view bytes) {
    out << '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (u < 0x20 || u > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out << std::string_view(escaped);
        } else {
            out << c;
        }
    }
    out << '"';
}

std::string json_text(const std::string& bytes) {
    std::string out;
    {
        TextOut text(out);
        put_json_text(text, bytes);
    }
    return out;
}

}  // namespace dsn
