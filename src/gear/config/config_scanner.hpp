// The token scanner of gear.cfg: numbers, names, punctuation and comments of one line, with the
// names of configuration variables resolved when a variable table is given.
#pragma once

#include <cstdint>
#include <cstdio>

namespace gear {

struct ConfigVariableTable;

enum class ConfigTokenKind : std::int32_t {
    Unknown = 1,  // any character the scanner does not know
    Integer = 2,  // only held by table entries; the scanner never produces it
    Real = 3,     // a number, or a configuration variable that has a value
    Plus = 4,
    Minus = 5,
    Times = 6,
    Divide = 7,
    Percent = 8,
    Caret = 9,
    LeftParen = 10,
    RightParen = 11,
    Identifier = 12,  // a name that is not a configuration variable (turned to lower case)
    Comma = 13,
    Comment = 15,  // "#": the rest of the line is cut off
    LeftBracket = 16,
    RightBracket = 17,
    Equals = 18,
    UndefinedVariable = 19,  // a configuration variable without a value yet
};

// gear.cfg is read one line at a time, at most 98 characters a read: a longer line is read as
// several lines.
inline constexpr int config_line_size = 99;

// Reads the next line (or the next 98 characters of a long one) into `line`; false at the end
// of the stream.
[[nodiscard]] bool read_config_line(std::FILE* stream, char (&line)[config_line_size]);

// Names and numbers keep their first 200 characters.
inline constexpr int config_token_text_size = 201;

struct ConfigToken {
    ConfigTokenKind kind;
    double value;                       // the number for kind Real
    std::int32_t index;                 // the variable index for kind UndefinedVariable
    char text[config_token_text_size];  // a name, or a number with a decimal point; else empty
};

// The scanner's cursor, one for the whole module (defined in config_scanner.cpp, reset and saved
// with the module state): the text being scanned and the index of its next character. Setting a
// new text abandons the old one. The cursor never moves past the terminator of the text.
extern char* scan_text;
extern int scan_pos;

// Starts scanning `text` (a null text scans as an empty one). The text must stay alive and
// writable while it is scanned: a "#" cuts it off by writing a terminator after itself.
void set_scan_text(char* text);

// The index of the next character of the text being scanned.
[[nodiscard]] int scan_position();

// Scans the next token into `token` and returns 0, or returns -1 at the end of the text and
// leaves `token` as it was. With a table, the names of its variables are resolved; `table` may
// be null.
int scan_token(ConfigToken& token, const ConfigVariableTable* table);

// Whether a keyword scanned as an Identifier is `keyword`, regardless of case.
[[nodiscard]] bool is_keyword(const ConfigToken& token, const char* keyword);

}  // namespace gear
