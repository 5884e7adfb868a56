// The configuration variable table, the expression evaluator and the definition-line reader.
#include "gear/config/config_values.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "gear/records.hpp"

namespace gear {

namespace {

// Deeper nesting than this fails the expression instead of recursing on: a line of gear.cfg
// (98 characters) cannot hold that many parentheses and still close them, so no real definition
// is refused, while text from elsewhere cannot exhaust the stack.
constexpr int max_nesting = 100;

void copy_name(char (&target)[6], const char* name) {
    std::size_t n = name != nullptr ? std::strlen(name) : 0;
    if (n > sizeof target - 1) n = sizeof target - 1;
    if (n > 0) std::memmove(target, name, n);  // the name may be the entry's own
    target[n] = '\0';
}

std::int32_t truncate_to_int32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    if (value <= low) return std::numeric_limits<std::int32_t>::min();
    if (value >= high) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

// Recursive descent, one token ahead: `current` is the token the level being evaluated looks
// at, and each level consumes what it uses. `at_end` stands for the end of the text.
class Evaluator {
  public:
    explicit Evaluator(const ConfigVariableTable& table) : table_(table) {}

    // Takes the first token; false for an empty text.
    bool start() { return advance(); }

    bool expression(double& value) {
        if (!term(value)) return false;
        while (is(ConfigTokenKind::Plus) || is(ConfigTokenKind::Minus)) {
            const bool add = is(ConfigTokenKind::Plus);
            advance();
            double right = 0.0;
            if (!term(right)) return false;
            value = add ? value + right : value - right;
        }
        return true;
    }

  private:
    bool term(double& value) {
        if (!power(value)) return false;
        while (is(ConfigTokenKind::Times) || is(ConfigTokenKind::Divide) ||
               is(ConfigTokenKind::Percent)) {
            if (is(ConfigTokenKind::Percent)) return false;  // known, but has no meaning here
            const bool multiply = is(ConfigTokenKind::Times);
            advance();
            double right = 0.0;
            if (!power(right)) return false;
            value = multiply ? value * right : value / right;
        }
        return true;
    }

    // At most one "^": "a^b^c" is a^b, and the evaluation stops before the second "^".
    bool power(double& value) {
        if (!signed_primary(value)) return false;
        if (is(ConfigTokenKind::Caret)) {
            advance();
            double exponent = 0.0;
            if (!signed_primary(exponent)) return false;
            value = std::pow(value, exponent);
        }
        return true;
    }

    // One optional sign, binding tighter than "^": "-2^2" is 4. A second sign is an operator in
    // the place of a primary, and fails there.
    bool signed_primary(double& value) {
        bool negate = false;
        if (is(ConfigTokenKind::Plus) || is(ConfigTokenKind::Minus)) {
            negate = is(ConfigTokenKind::Minus);
            advance();
        }
        if (!primary(value)) return false;
        if (negate) value = -value;
        return true;
    }

    bool primary(double& value) {
        if (is(ConfigTokenKind::Real)) {
            value = current_.value;
            advance();
            return true;
        }
        if (!is(ConfigTokenKind::LeftParen) || depth_ >= max_nesting) return false;
        ++depth_;
        advance();
        if (!expression(value) || !is(ConfigTokenKind::RightParen)) return false;
        --depth_;
        advance();
        return true;
    }

    bool is(ConfigTokenKind kind) const { return !at_end_ && current_.kind == kind; }

    bool advance() {
        at_end_ = scan_token(current_, &table_) != 0;
        return !at_end_;
    }

    const ConfigVariableTable& table_;
    ConfigToken current_{};
    bool at_end_ = true;
    int depth_ = 0;
};

}  // namespace

double config_variable_value(const ConfigVariable& variable) {
    return variable.kind == ConfigTokenKind::Integer ? static_cast<double>(variable.integer)
                                                     : variable.real;
}

void build_config_table(ConfigVariableTable& table) {
    table = {};
    const GearParameterRecord& g = GearParameters;
    set_config_variable(table, var_N, ConfigTokenKind::Integer, g.num_teeth, 1u << var_N, "N");
    set_config_variable(table, var_DP, ConfigTokenKind::Real, g.diametral_pitch, 1u << var_DP,
                        "DP");
    set_config_variable(table, var_FR, ConfigTokenKind::Real, g.fillet_radius, 1u << var_FR, "FR");
    set_config_variable(table, var_BR, ConfigTokenKind::Real, g.base_fillet_radius, 1u << var_BR,
                        "BR");
    set_config_variable(table, var_BL, ConfigTokenKind::Real, g.backlash, 1u << var_BL, "BL");
    copy_name(table.entries[var_P].name, "P");
    copy_name(table.entries[var_A].name, "A");
    copy_name(table.entries[var_C].name, "C");
    copy_name(table.entries[var_B].name, "B");
}

void set_config_variable(ConfigVariableTable& table, int index, ConfigTokenKind kind, double value,
                         std::uint32_t bit, const char* name) {
    if (index < 0 || index >= config_variable_count) return;
    ConfigVariable& variable = table.entries[index];
    variable.kind = kind;
    if (kind == ConfigTokenKind::Integer) {
        variable.integer = truncate_to_int32(value);
    } else {
        variable.real = value;
    }
    copy_name(variable.name, name);
    table.defined_mask |= bit;
}

int evaluate_expression(char* text, const ConfigVariableTable& table, ConfigToken& result) {
    set_scan_text(text);
    Evaluator evaluator(table);
    if (!evaluator.start()) return -1;
    double value = 0.0;
    if (!evaluator.expression(value)) return -1;
    // A zero divisor or an overflow on the way may cancel out ("1 / (1 / 0)" is 0), but a
    // proportion that is not a finite number cannot make a gear: the variable stays undefined.
    if (!std::isfinite(value)) return -1;
    result.kind = ConfigTokenKind::Real;
    result.value = value;
    return 0;
}

void read_definition_line(std::FILE* stream, ConfigVariableTable& table, long position) {
    char line[config_line_size];
    if (std::fseek(stream, position, SEEK_SET) != 0) return;
    if (!read_config_line(stream, line)) return;

    set_scan_text(line);
    int pending = -1;
    ConfigToken token{};
    while (scan_token(token, &table) == 0) {
        switch (token.kind) {
            case ConfigTokenKind::Identifier:
                return;
            case ConfigTokenKind::UndefinedVariable:
                if (pending >= 0) return;
                pending = token.index;
                break;
            case ConfigTokenKind::Equals: {
                if (pending < 0) return;
                ConfigToken result{};
                if (evaluate_expression(line + scan_position(), table, result) == 0) {
                    set_config_variable(table, pending, ConfigTokenKind::Real, result.value,
                                        1u << pending, table.entries[pending].name);
                }
                return;
            }
            default:
                break;  // numbers, operators, variables with a value, comments
        }
    }
}

}  // namespace gear
