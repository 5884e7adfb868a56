// The gear data file (*.gr): a short text file of keyword lines that keeps one gear's parameters.
// The reader takes any bytes, line piece by line piece, and sets only the fields the file names;
// the writer puts out the ten-line layout that the reader reads back.
#include "gear/data_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/c_locale.hpp"
#include "gear/module_state.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// A line is read in pieces of at most this many characters, its newline included; a longer
// line goes on as the next piece, with its own line number.
constexpr int piece_size = 130;

// Numbers are read and written with a '.' whatever locale the host process runs in.
double read_number(const char* text, const char** end) {
    char* stop = nullptr;
    const double value = base::strtod_c(text, &stop);
    *end = stop;
    return value;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_keyword_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool same_keyword(std::string_view read, std::string_view keyword) {
    if (read.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        char c = read[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

enum class Store { integer, real, flag };

// One table for the reader and the writer: the reader compares the keyword of a line with
// `name` regardless of case; the writer puts out one line per entry in this order, `label`
// followed by the value (integers with %d, reals with %f), and a flag's label alone when the
// flag is set or followed by " 0" when it is cleared.
struct Keyword {
    std::string_view name;  // upper case
    Store store;
    std::int32_t GearParameterRecord::*integer;
    double GearParameterRecord::*real;
    const char* label;  // as written, with the blanks that align the values
};

constexpr Keyword keywords[] = {
    {"COLOR", Store::integer, &GearParameterRecord::color, nullptr, "Color             \t"},
    {"LAYER", Store::integer, &GearParameterRecord::layer, nullptr, "Layer             \t"},
    {"NUM_TEETH", Store::integer, &GearParameterRecord::num_teeth, nullptr, "Num_teeth         \t"},
    {"DIAMETRAL_PITCH", Store::real, nullptr, &GearParameterRecord::diametral_pitch,
     "Diametral_pitch   \t"},
    {"FILLET_RADIUS", Store::real, nullptr, &GearParameterRecord::fillet_radius,
     "Fillet_radius     \t"},
    {"BASE_FILLET_RADIUS", Store::real, nullptr, &GearParameterRecord::base_fillet_radius,
     "Base_fillet_radius\t"},
    {"BACKLASH", Store::real, nullptr, &GearParameterRecord::backlash, "Backlash          \t"},
    {"PRESSURE_ANGLE", Store::real, nullptr, &GearParameterRecord::pressure_angle,
     "Pressure_angle        "},
    {"SHAVED", Store::flag, &GearParameterRecord::shaved, nullptr, "Shaved"},
    {"WHOLE_GEAR", Store::flag, &GearParameterRecord::whole_gear, nullptr, "Whole_gear"},
};

// The lines of a data file, piece by piece. A line ends at a newline, at a carriage return
// followed by a newline, or at a carriage return alone (as older editors end lines); a UTF-8
// byte-order mark at the start of the file, which some editors put before the first keyword, is
// passed over.
class PieceReader {
  public:
    // A piece holds at most piece_size characters, and the newline of a CR LF pair whose CR came
    // last, with the terminator.
    using Piece = char[piece_size + 2];

    explicit PieceReader(std::FILE* stream) : stream_(stream) { PassOverByteOrderMark(); }

    // Reads the next piece of a line: at most piece_size characters, up to and including its
    // line end. Returns false at the end of the file (or on a read error, which Failed then
    // tells). The piece is terminated; a NUL byte inside it ends what the parser sees of it, as
    // with any C text. `ends_line` tells whether the piece ends its line of the file (a line end,
    // or the file's end).
    bool Next(Piece& piece, bool& ends_line) {
        int length = 0;
        ends_line = false;
        while (length < piece_size) {
            const int c = Get();
            if (c == EOF) {
                ends_line = true;
                break;
            }
            piece[length++] = static_cast<char>(c);
            if (c == '\n') {
                ends_line = true;
                break;
            }
            if (c == '\r') {
                const int after = Get();
                if (after == '\n') {
                    piece[length++] = '\n';
                } else if (after != EOF) {
                    held_.insert(held_.begin(), static_cast<char>(after));
                }
                ends_line = true;
                break;
            }
        }
        piece[length] = '\0';
        return length > 0 && !Failed();
    }

    bool Failed() const { return std::ferror(stream_) != 0; }

  private:
    int Get() {
        if (held_.empty()) return std::getc(stream_);
        const unsigned char c = static_cast<unsigned char>(held_.front());
        held_.erase(held_.begin());
        return c;
    }

    void PassOverByteOrderMark() {
        static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
        for (const unsigned char expected : mark) {
            const int c = std::getc(stream_);
            if (c == EOF) break;
            held_.push_back(static_cast<char>(c));
            if (c != expected) return;
        }
        if (held_.size() == sizeof mark) held_.clear();
    }

    std::FILE* stream_;
    std::string held_;  // bytes read ahead, given out before the stream's next ones
};

// The problems of one read, shown so that a damaged file cannot flood the user with boxes: one
// box for a line of the file however many pieces it is read in, the first few lines in boxes of
// their own, and one last box that counts the lines not shown.
class LineProblems {
  public:
    static constexpr int boxes_shown = 5;

    // A new line of the file begins with the next piece.
    void StartLine() { line_reported_ = false; }

    void Report(const std::string& text) {
        if (line_reported_) return;
        line_reported_ = true;
        if (shown_ < boxes_shown) {
            ++shown_;
            host::show_error_box(text.c_str(), "Data file error");
        } else {
            ++not_shown_;
        }
    }

    // The count of the lines not shown, after the last line was read.
    void Finish(const char* file) const {
        if (not_shown_ == 0) return;
        std::string message = std::to_string(not_shown_);
        message.append(not_shown_ == 1 ? " more line of " : " more lines of ").append(file);
        message.append(not_shown_ == 1 ? " was" : " were");
        message.append(" not understood and passed over; they are not shown one by one.\n");
        host::show_error_box(message.c_str(), "Data file error");
    }

  private:
    bool line_reported_ = false;
    int shown_ = 0;
    long not_shown_ = 0;
};

// Stores the number of an integer field, truncated toward zero. A number whose whole part does
// not fit a 32-bit integer (or no number at all: nan, inf) has no such value: the field keeps
// what it held and the user is told which line holds it.
void store_integer(std::int32_t& field, double value, std::string_view keyword,
                   std::string_view value_text, LineProblems& problems) {
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0) {
        std::string message = "Value '";
        message.append(value_text).append("' of '").append(keyword);
        message.append("' is not a whole number within range at line no. ");
        message.append(std::to_string(run_state.data_file_line)).append("\n");
        problems.Report(message);
        return;
    }
    field = static_cast<std::int32_t>(value);
}

// What stands where a keyword's number was looked for, as a message shows it: up to the end of
// the line, at most 40 characters, and every byte that is not printable ASCII as \xNN, so that a
// no-break space or a control byte can be seen for what it is.
std::string shown_text(const char* text) {
    constexpr std::size_t most = 40;
    std::string shown;
    std::size_t count = 0;
    for (; *text != '\0' && *text != '\n' && *text != '\r'; ++text) {
        if (count++ == most) return shown + "...";
        const auto byte = static_cast<unsigned char>(*text);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += *text;
        } else {
            static constexpr char digits[] = "0123456789ABCDEF";
            shown.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
        }
    }
    return shown;
}

// A keyword followed by something that is neither blank nor a number: the line is not
// understood and passed over, so that a value is never taken as 0 without a word.
void report_not_a_number(std::string_view keyword, const char* text, LineProblems& problems) {
    std::string message = "Value '";
    message.append(shown_text(text)).append("' of '").append(keyword);
    message.append("' is not a number at line no. ");
    message.append(std::to_string(run_state.data_file_line)).append("\n");
    problems.Report(message);
}

void parse_piece(const char* piece, LineProblems& problems) {
    const char* start = piece;
    while (is_blank(*start)) ++start;
    const char* stop = start;
    while (is_keyword_char(*stop)) ++stop;
    if (stop == start) return;  // empty, blank, or a comment line that starts with a digit or mark
    const std::string_view keyword(start, static_cast<std::size_t>(stop - start));

    for (const Keyword& known : keywords) {
        if (!same_keyword(keyword, known.name)) continue;
        const char* end = nullptr;
        const double value = read_number(stop, &end);
        const bool no_number = end == stop;
        if (known.store == Store::flag) {
            // A bare flag sets it; a number after it clears it when it is 0 and sets it
            // otherwise. After a blank, whatever follows is ignored; a flag run together with
            // something else ("Shaved\xA0") is not understood.
            if (no_number && *stop != '\0' && !is_blank(*stop)) {
                report_not_a_number(keyword, stop, problems);
                return;
            }
            GearParameters.*known.integer = !no_number && value == 0.0 ? 0 : 1;
            return;
        }
        const char* number = stop;
        while (is_blank(*number)) ++number;
        // Nothing after the keyword is a value of 0; anything else must be a number.
        if (no_number && *number != '\0') {
            report_not_a_number(keyword, number, problems);
            return;
        }
        if (known.store == Store::real) {
            GearParameters.*known.real = value;
        } else {
            const std::string_view value_text(
                number, end > number ? static_cast<std::size_t>(end - number) : 0);
            store_integer(GearParameters.*known.integer, value, keyword, value_text, problems);
        }
        return;
    }

    // Built in full, whatever the length of the keyword.
    std::string message = "Unknown line type '";
    message.append(keyword).append("' at line no. ");
    message.append(std::to_string(run_state.data_file_line)).append("\n");
    problems.Report(message);
}

// Module state: why the last read of the data file failed (empty when it did not), set by
// read_gear_data_file and cleared at its start and by the reset of the module state.
std::string& read_error() {
    static std::string reason;
    return reason;
}
// Module state alike: the completed name that the last failed read looked for, when it is not
// the name given.
std::string& read_tried() {
    static std::string name;
    return name;
}
[[maybe_unused]] const bool registered = register_state_reset([] {
    read_error().clear();
    read_tried().clear();
});

}  // namespace

const std::string& data_file_error() { return read_error(); }

const std::string& data_file_tried() { return read_tried(); }

int read_gear_data_file() {
    std::FILE* stream = nullptr;
    char opened[file_name_size] = {};
    read_error().clear();
    read_tried().clear();
    if (host::open_host_file(&stream, opened, GearParameters.data_file, "DSNPath", "gr", "rt", 0) !=
            0 ||
        stream == nullptr) {
        read_error() = host::last_open_error();
        if (read_error().empty()) read_error() = "the file could not be opened";
        // The name looked for, when the extension made it another than the one given (and it
        // fits: a name too long says so in its reason).
        if (std::strcmp(opened, GearParameters.data_file) != 0 &&
            std::strlen(opened) < file_name_size - 1) {
            read_tried() = opened;
        }
        return -1;
    }

    run_state.data_file_line = 0;
    PieceReader reader(stream);
    PieceReader::Piece piece;
    bool ends_line = true;
    LineProblems problems;
    for (;;) {
        // A piece that follows one that ended its line starts the next line of the file; the
        // pieces of a long line all tell that line's number.
        const bool starts_line = ends_line;
        if (starts_line) problems.StartLine();
        if (!reader.Next(piece, ends_line)) break;
        if (starts_line) ++run_state.data_file_line;
        parse_piece(piece, problems);
    }
    const bool failed = reader.Failed();
    const int error = errno;
    host::close_host_file(stream);
    problems.Finish(opened);
    // A file that could not be read to its end (a folder, a device error) is a failed read, not
    // a file without lines; what was read before the error stays in force.
    if (failed) read_error() = std::strerror(error != 0 ? error : EIO);
    return failed ? -1 : 0;
}

void write_gear_data_file(const GearParameterRecord& values, const char* data_name,
                          const char* dsn_name) {
    const bool by_data_name = data_name != nullptr && data_name[0] != '\0';
    const char* name = by_data_name ? data_name : (dsn_name != nullptr ? dsn_name : "");
    const int flags = by_data_name ? 0 : 3;

    std::FILE* stream = nullptr;
    char opened[file_name_size];
    copy_file_name(opened, name);
    if (host::open_host_file(&stream, opened, name, "DSNPath", "gr", "wt", flags) != 0 ||
        stream == nullptr) {
        const int error = errno;
        std::string reason = host::last_open_error();
        if (reason.empty()) reason = std::strerror(error);
        // The name as opened, unless it did not fit the name buffer: then the one asked for, in
        // full.
        const bool cut = std::strlen(opened) >= file_name_size - 1 || opened[0] == '\0';
        std::string message = "Error opening ";
        message.append(cut ? name : opened).append(": ").append(reason).append("\n");
        host::show_error_box(message.c_str(), "File Open Error");
        return;
    }

    // The run reads gear.cfg after the dialog has saved the data file: a data file named (or
    // linked) onto it would replace the user's tooth proportions with ten gear values.
    if (host::host_file_replaces_lookup(stream, "gear.cfg", "DSNPath")) {
        host::discard_host_file(stream);
        std::string message = "The data file \"";
        message.append(opened).append(
            "\" is the same file as \"gear.cfg\", which this run reads; it is left as it was. "
            "Choose another name for the data file.");
        host::show_error_box(message.c_str(), "File Open Error");
        return;
    }

    int error = 0;
    {
        const base::CLocaleScope c_numbers;
        auto put = [&](int written) {
            if (written < 0 && error == 0) error = errno != 0 ? errno : EIO;
        };
        errno = 0;
        for (const Keyword& known : keywords) {
            switch (known.store) {
                case Store::integer:
                    put(std::fprintf(stream, "%s%d\n", known.label,
                                     static_cast<int>(values.*known.integer)));
                    break;
                case Store::real:
                    put(std::fprintf(stream, "%s%f\n", known.label, values.*known.real));
                    break;
                case Store::flag:
                    // A set flag is the bare keyword, as always; a cleared one says 0, so that
                    // reading the file back clears it whatever the flag held before.
                    put(std::fprintf(stream, values.*known.integer != 0 ? "%s\n" : "%s 0\n",
                                     known.label));
                    break;
            }
        }
    }

    if (error != 0) {
        host::discard_host_file(stream);
    } else if (host::close_host_file(stream) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        // The file under that name, if there was one, is left as it was.
        std::string message = "Error writing ";
        message.append(opened).append(": ").append(std::strerror(error)).append("\n");
        host::show_error_box(message.c_str(), "Data file error");
    }
}

}  // namespace gear
