// The host message and output-window services: message-window lines and the banner built in
// full, the error, info and platform boxes, the end-of-run report and the two windows.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/format.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"

namespace host {
namespace {

// Formats into a string of the full length, however long; drops one trailing newline, since
// the front end shows each call as one line.
std::string format_line(const char* format, std::va_list args) {
    std::string text = base::format_v(format, args);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void message_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string line = format_line(format, args);
    va_end(args);
    front_end().message_line(line);
}

void notice_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string line = format_line(format, args);
    va_end(args);
    front_end().notice_line(line);
}

void show_error_box(const char* text, const char* caption) {
    front_end().box(BoxKind::error, caption != nullptr ? caption : "Error", text_of(text));
}

void show_info_box(const char* text) { front_end().box(BoxKind::info, "Info", text_of(text)); }

void show_platform_box(const char* text, const char* caption) {
    front_end().box(BoxKind::platform, text_of(caption), text_of(text));
}

void post_end_message(int status, const char* title, const char* file) {
    front_end().end_report(status, text_of(title), text_of(file));
}

void create_message_window() { front_end().message_window_created(); }

void enable_host_window() { front_end().host_window_enabled(); }

}  // namespace host
