// The token scanner of gear.cfg. It works in place on the line buffer, allocates nothing, and
// never reads past the terminator of its text, whatever bytes the line holds.
#include "gear/config/config_scanner.hpp"

#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/c_locale.hpp"
#include "gear/config/config_values.hpp"
#include "gear/module_state.hpp"

namespace gear {

namespace {
char empty_text[1] = "";
}  // namespace

char* scan_text = empty_text;
int scan_pos = 0;

namespace {
// The cursor is reset with the records (back on the empty text) and saved with them.
[[maybe_unused]] const bool registered = register_state_reset([] { set_scan_text(nullptr); });
[[maybe_unused]] const bool saved = register_state_save([] {
    return StateRestore([text = scan_text, pos = scan_pos] {
        scan_text = text;
        scan_pos = pos;
    });
});
}  // namespace

namespace {

// Characters are taken as signed bytes, so every byte above 127 is negative and falls into
// Unknown; the tests below are plain ranges, independent of the process locale.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
int hex_digit(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The next character; the terminator is returned without moving, so the cursor stays on it and
// every later read sees the end again.
int next_char() {
    const int c = static_cast<signed char>(scan_text[scan_pos]);
    if (c != '\0') ++scan_pos;
    return c;
}

// Gives back the character just read (nothing to give back at the terminator).
void give_back(int c) {
    if (c != '\0') --scan_pos;
}

// Collects the characters of a name or number into the token text: the first 200 are kept, the
// rest dropped.
struct TextBuilder {
    char* text;
    int length = 0;
    void add(int c) {
        if (length < config_token_text_size - 1) text[length++] = static_cast<char>(c);
    }
    void finish() { text[length] = '\0'; }
};

// Numbers with a decimal point are converted in the C locale, whatever the process's locale.
double c_strtod(const char* text) { return base::strtod_c(text, nullptr); }

// Reads the fraction of a number (its "." already stored) and the optional exponent: digits,
// then "E" or "e", an optional sign and digits. "1.5e" is 1.5.
void read_fraction(TextBuilder& text) {
    int c = next_char();
    while (is_digit(c)) {
        text.add(c);
        c = next_char();
    }
    if (c == 'E' || c == 'e') {
        text.add(c);
        c = next_char();
        if (c == '+' || c == '-') {
            text.add(c);
            c = next_char();
        }
        while (is_digit(c)) {
            text.add(c);
            c = next_char();
        }
    }
    give_back(c);
    text.finish();
}

// A number with a decimal point is converted from its characters in the line rather than from
// the token text, so that one longer than the 200 characters the token keeps still gets its full
// value; the conversion stops where the number's characters do.
void scan_decimal(ConfigToken& token, int first, int start) {
    TextBuilder text{token.text};
    double value = 0.0;
    int c = first;
    while (is_digit(c)) {
        text.add(c);
        value = value * 10.0 + (c - '0');
        c = next_char();
    }
    token.kind = ConfigTokenKind::Real;
    if (c == '.') {
        text.add(c);
        read_fraction(text);
        token.value = c_strtod(scan_text + start);
    } else {
        give_back(c);
        text.finish();
        token.value = value;
    }
}

void scan_hexadecimal(ConfigToken& token) {
    std::uint32_t value = 0;  // wraps modulo 2^32, as 32-bit accumulation does
    int c = next_char();
    for (int digit = hex_digit(c); digit >= 0; digit = hex_digit(c)) {
        value = value * 16u + static_cast<std::uint32_t>(digit);
        c = next_char();
    }
    give_back(c);
    token.kind = ConfigTokenKind::Real;
    token.value = static_cast<double>(value);
}

void scan_name(ConfigToken& token, int first, const ConfigVariableTable* table) {
    TextBuilder text{token.text};
    int c = first;
    while (is_name_char(c)) {
        text.add(c);
        c = next_char();
    }
    give_back(c);
    text.finish();

    if (table != nullptr) {
        for (int i = 0; i < config_variable_count; ++i) {
            const ConfigVariable& variable = table->entries[i];
            if (std::strcmp(variable.name, token.text) != 0) continue;
            if ((table->defined_mask & (1u << i)) != 0) {
                token.kind = ConfigTokenKind::Real;
                token.value = config_variable_value(variable);
            } else {
                token.kind = ConfigTokenKind::UndefinedVariable;
                token.index = i;
            }
            return;
        }
    }
    token.kind = ConfigTokenKind::Identifier;
    for (char* p = token.text; *p != '\0'; ++p) *p = to_lower(*p);
}

ConfigTokenKind punctuation_kind(int c) {
    switch (c) {
        case '+':
            return ConfigTokenKind::Plus;
        case '-':
            return ConfigTokenKind::Minus;
        case '*':
            return ConfigTokenKind::Times;
        case '/':
            return ConfigTokenKind::Divide;
        case '%':
            return ConfigTokenKind::Percent;
        case '^':
            return ConfigTokenKind::Caret;
        case '(':
            return ConfigTokenKind::LeftParen;
        case ')':
            return ConfigTokenKind::RightParen;
        case '[':
            return ConfigTokenKind::LeftBracket;
        case ']':
            return ConfigTokenKind::RightBracket;
        case ',':
            return ConfigTokenKind::Comma;
        case '=':
            return ConfigTokenKind::Equals;
        default:
            return ConfigTokenKind::Unknown;
    }
}

}  // namespace

bool read_config_line(std::FILE* stream, char (&line)[config_line_size]) {
    return std::fgets(line, config_line_size, stream) != nullptr;
}

void set_scan_text(char* text) {
    scan_text = text != nullptr ? text : empty_text;
    scan_pos = 0;
}

int scan_position() { return scan_pos; }

int scan_token(ConfigToken& token, const ConfigVariableTable* table) {
    int c = next_char();
    while (c == ' ' || c == '\t' || c == '\n') c = next_char();
    if (c == '\0') return -1;

    const int start = scan_pos - 1;
    token.text[0] = '\0';
    token.value = 0.0;
    token.index = 0;

    if (c == '0') {
        const int after = next_char();
        if (after == 'x' || after == 'X') {
            scan_hexadecimal(token);
            return 0;
        }
        give_back(after);  // no octal: a leading zero is an ordinary digit
    }
    if (is_digit(c) || c == '.') {
        scan_decimal(token, c, start);
    } else if (is_letter(c)) {
        scan_name(token, c, table);
    } else if (c == '#') {
        token.kind = ConfigTokenKind::Comment;
        scan_text[scan_pos] = '\0';  // the rest of the line is never seen
    } else {
        token.kind = punctuation_kind(c);
    }
    return 0;
}

bool is_keyword(const ConfigToken& token, const char* keyword) {
    if (token.kind != ConfigTokenKind::Identifier) return false;
    const char* a = token.text;
    const char* b = keyword;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (to_lower(*a) != to_lower(*b)) return false;
    }
    return *a == *b;
}

}  // namespace gear
