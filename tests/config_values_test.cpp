// The configuration variables, the expression evaluator and the definition-line reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gear/config/config_values.hpp"
#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "support.hpp"

namespace {

using gear::ConfigToken;
using gear::ConfigVariableTable;
using K = gear::ConfigTokenKind;

// N = 20, DP = 2 and the other parameters as a fresh module has them.
ConfigVariableTable default_table() {
    gear::reset_module_state_for_testing();
    ConfigVariableTable table;
    gear::build_config_table(table);
    return table;
}

int evaluate(const std::string& text, const ConfigVariableTable& table, double& value) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    ConfigToken result{};
    result.value = -12345.0;
    const int status = gear::evaluate_expression(buffer.data(), table, result);
    if (status == 0) {
        EXPECT_EQ(result.kind, K::Real);
    }
    value = result.value;
    return status;
}

// Runs the definition-line reader over `line`, the one line of an in-memory gear.cfg.
void define(ConfigVariableTable& table, const std::string& line) {
    std::string text = line;
    std::FILE* stream = ::fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    gear::read_definition_line(stream, table, 0);
    std::fclose(stream);
}

bool has_value(const ConfigVariableTable& table, int index) {
    return (table.defined_mask & (1u << index)) != 0;
}

TEST(ConfigVariables, TableHoldsTheGearParametersAndFourUndefinedProportions) {
    test_support::ModuleStateGuard state;
    gear::reset_module_state_for_testing();
    gear::GearParameters.num_teeth = 31;
    gear::GearParameters.backlash = 0.004;
    ConfigVariableTable table;
    table.defined_mask = 0xFFFF;
    gear::build_config_table(table);

    EXPECT_EQ(table.defined_mask, gear::config_table_built_mask);
    const char* names[] = {"N", "DP", "FR", "BR", "BL", "P", "A", "C", "B"};
    for (int i = 0; i < gear::config_variable_count; ++i) {
        EXPECT_STREQ(table.entries[i].name, names[i]);
    }
    EXPECT_EQ(table.entries[gear::var_N].kind, K::Integer);
    EXPECT_EQ(table.entries[gear::var_N].integer, 31);
    EXPECT_EQ(gear::config_variable_value(table.entries[gear::var_BL]), 0.004);

    // Integer entries are truncated toward zero and saturate instead of overflowing.
    gear::set_config_variable(table, gear::var_N, K::Integer, -7.9, 1, "N");
    EXPECT_EQ(table.entries[gear::var_N].integer, -7);
    gear::set_config_variable(table, gear::var_N, K::Integer, 1e300, 1, "N");
    EXPECT_EQ(table.entries[gear::var_N].integer, std::numeric_limits<std::int32_t>::max());
    gear::set_config_variable(table, 9, K::Real, 1.0, 1u << 9, "X");  // outside: ignored
    EXPECT_EQ(table.defined_mask, gear::config_table_built_mask);
}

TEST(ConfigEvaluator, EvaluatesExpressions) {
    test_support::ModuleStateGuard state;
    ConfigVariableTable table = default_table();
    gear::set_config_variable(table, gear::var_P, K::Real, 10.0, 1u << gear::var_P, "P");
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"N / DP", 10},
        {"1 / DP", 0.5},
        {"P * 0.9 - 2 * 0.5", 8},
        {"10 - 4 - 3", 3},      // left to right
        {"2 * 3 + 4 * 5", 26},  // precedence
        {"16 / 4 / 2", 2},
        {"-2^2", 4},  // the sign binds tighter than ^
        {"2^-1", 0.5},
        {"2^3^2", 8},  // the second ^ and what follows are ignored
        {"+N", 20},
        {"-(1 + 2) * 2", -6},
        {"((2 - 5)^2)^0.5", 3},  // |x| as the shipped gear.cfg writes it
        {"1 2", 1},
        {"N / DP # comment", 10},
        {"1 / (1 / 0)", 0},  // a zero divisor on the way is the floating-point result
        {"0x10 + .5", 16.5},
        {"1e300", 1},  // the number 1, then the name e300
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        ASSERT_EQ(evaluate(c.text, table, value), 0);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(ConfigEvaluator, FailsOnMalformedOrNonFiniteExpressions) {
    test_support::ModuleStateGuard state;
    const ConfigVariableTable table = default_table();
    const std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
    const std::string deep_open = std::string(100000, '(');
    const char* cases[] = {
        "",
        "   # only a comment",
        "(1 + 0.25 / DP",
        "P / 2",  // P has no value yet
        "dp",
        "7 % 2",
        "--2",
        "1 +",
        "* 3",
        ")",
        "(2^3^2)",
        "1 / 0",
        "0 / 0",
        "-1 / 0",
        "10.0e200 * 10.0e200",  // overflow
        "(-8)^0.5",             // not a number
        deep.c_str(),
        deep_open.c_str(),
    };
    for (const char* text : cases) {
        SCOPED_TRACE(std::string(text).substr(0, 40));
        double value = 0.0;
        EXPECT_EQ(evaluate(text, table, value), -1);
    }
    // Nesting that a line of gear.cfg can hold is followed.
    double value = 0.0;
    EXPECT_EQ(evaluate(std::string(48, '(') + "1" + std::string(48, ')'), table, value), 0);
    EXPECT_EQ(value, 1.0);
}

TEST(ConfigDefinitionLine, DefinesAVariableThatHasNoValueYet) {
    test_support::ModuleStateGuard state;
    struct Case {
        const char* line;
        int index;  // the variable expected to be defined, or -1 for none
        double value;
    };
    const Case cases[] = {
        {"P = N / DP\n", gear::var_P, 10},
        {"A = 1 / DP # addendum\n", gear::var_A, 0.5},
        {"  1 + P = 7\n", gear::var_P, 7},  // numbers and operators before are passed over
        {"C = (1 + 0.25 / DP\n", -1, 0},
        {"A = P / 2\n", -1, 0},   // P has no value yet
        {"a = 1 / DP\n", -1, 0},  // names are matched exactly
        {"P = 7 % 2\n", -1, 0},
        {"P = 1 / 0\n", -1, 0},
        {"P A = 3\n", -1, 0},  // two variables pending
        {"= 3\n", -1, 0},
        {"# P = 3\n", -1, 0},
        {"N = 3\n", -1, 0},  // N has a value: the "=" has nothing pending
        {"", -1, 0},         // the end of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConfigVariableTable table = default_table();
        define(table, c.line);
        const std::uint32_t expected =
            gear::config_table_built_mask | (c.index >= 0 ? 1u << c.index : 0u);
        EXPECT_EQ(table.defined_mask, expected);
        if (c.index >= 0) {
            EXPECT_EQ(table.entries[c.index].kind, K::Real);
            EXPECT_DOUBLE_EQ(table.entries[c.index].real, c.value);
        }
    }
}

TEST(ConfigDefinitionLine, OnlyTheFirstDefinitionOfALineAndOfAVariableCounts) {
    test_support::ModuleStateGuard state;
    ConfigVariableTable table = default_table();
    define(table, "P = 10, A = 3\n");
    EXPECT_TRUE(has_value(table, gear::var_P));
    EXPECT_FALSE(has_value(table, gear::var_A));

    define(table, "P = 2\n");  // P has a value now: the line defines nothing
    EXPECT_EQ(table.entries[gear::var_P].real, 10.0);

    define(table, "A = P / 4\n");  // a definition uses the ones read before it
    EXPECT_EQ(table.entries[gear::var_A].real, 2.5);
}

TEST(ConfigDefinitionLine, ReadsTheLineAtItsPosition) {
    test_support::ModuleStateGuard state;
    std::string text = "P = 1\nA = 2\nC = 3\n";
    std::FILE* stream = ::fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    ConfigVariableTable table = default_table();
    gear::read_definition_line(stream, table, 12);
    std::fclose(stream);
    EXPECT_EQ(table.defined_mask, gear::config_table_built_mask | (1u << gear::var_C));
    EXPECT_EQ(table.entries[gear::var_C].real, 3.0);
}

}  // namespace
