// Text output in large pieces, numbers in their shortest exact form, and JSON strings of raw
// file bytes: what every writer of text (SVG, DXF, JSON, the mesh report) shares.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dsn {

// Text a writer makes, gathered in a buffer and passed on to a stream in large pieces, or kept
// in a string.
class TextOut {
  public:
    explicit TextOut(std::FILE* to) : file_(to) {}
    explicit TextOut(std::string& to) : string_(&to) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    ~TextOut() { flush(); }

    TextOut& operator<<(std::string_view s) {
        buffer_ += s;
        if (buffer_.size() >= block) flush();
        return *this;
    }
    // The shortest form that reads back as the same double.
    TextOut& operator<<(double v);
    TextOut& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
    TextOut& operator<<(std::size_t v) { return *this << std::string_view(std::to_string(v)); }
    // Passes the buffer on; false when the stream has failed.
    bool flush();

  private:
    // The text goes to the file in blocks of about a megabyte: few writes, little memory.
    static constexpr std::size_t block = 1 << 20;
    std::FILE* file_ = nullptr;
    std::string* string_ = nullptr;
    std::string buffer_;
};

// Format a double in the C locale in its shortest form that reads back as the same value.
std::string exact(double v);

// A JSON string of raw file bytes: quotes, backslashes and control characters escaped, and
// bytes above 127 written as the code points of the same number, so any name gives valid JSON.
std::string json_text(const std::string& bytes);

}  // namespace dsn
