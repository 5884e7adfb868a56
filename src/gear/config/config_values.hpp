// The configuration variables of gear.cfg (the gear's own parameters and the four proportions
// that the file defines), the expression evaluator over them, and the reader of one definition
// line such as "A = 1 / DP".
#pragma once

#include <cstdint>
#include <cstdio>

#include "gear/config/config_scanner.hpp"

namespace gear {

// The variables by index. N, DP, FR, BR and BL come from the gear parameters; P (pitch
// diameter), A (addendum), C (clearance from the root circle up to the base circle) and B (root
// diameter) are defined by gear.cfg.
enum ConfigVariableIndex : int {
    var_N = 0,
    var_DP = 1,
    var_FR = 2,
    var_BR = 3,
    var_BL = 4,
    var_P = 5,
    var_A = 6,
    var_C = 7,
    var_B = 8,
};

inline constexpr int config_variable_count = 9;
inline constexpr std::uint32_t config_table_built_mask = 31;      // N, DP, FR, BR, BL
inline constexpr std::uint32_t config_table_complete_mask = 511;  // all nine

struct ConfigVariable {
    ConfigTokenKind kind;  // Integer or Real
    std::int32_t integer;  // the value of an Integer entry
    double real;           // the value of a Real entry
    char name[6];
};

struct ConfigVariableTable {
    std::uint32_t defined_mask;  // bit i: variable i has a value
    ConfigVariable entries[config_variable_count];
};

// The value of an entry as a double (an Integer entry converted).
[[nodiscard]] double config_variable_value(const ConfigVariable& variable);

// Clears the table, fills N, DP, FR, BR and BL from GearParameters and names P, A, C and B
// without a value.
void build_config_table(ConfigVariableTable& table);

// Gives entry `index` a value of `kind` (Integer: truncated toward zero to 32 bits, saturating
// at the limits; Real: as it is), names it and sets `bit` in the defined mask. An index outside
// the table is ignored.
void set_config_variable(ConfigVariableTable& table, int index, ConfigTokenKind kind, double value,
                         std::uint32_t bit, const char* name);

// Evaluates the expression at the start of `text` (scanned with the table, so variables with a
// value stand for their values). Returns 0 with `result` of kind Real holding the value, or -1
// when the text is empty, the expression is malformed, nests deeper than the evaluator follows,
// or its value is not a finite number (a zero divisor or an overflow on the way to it).
// Whatever follows a complete expression is ignored. `text` is scanned in place.
[[nodiscard]] int evaluate_expression(char* text, const ConfigVariableTable& table,
                                      ConfigToken& result);

// Reads the line of the gear.cfg stream that starts at `position`; if it defines a variable
// that has no value yet ("P = N / DP"), gives that variable its value. A malformed definition
// leaves the variable without one.
void read_definition_line(std::FILE* stream, ConfigVariableTable& table, long position);

}  // namespace gear
