// The gear.cfg token scanner: numbers, names with and without a variable table, punctuation,
// the comment cut, the end of the text, and texts that end in the middle of a token.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gear/config/config_scanner.hpp"
#include "gear/config/config_values.hpp"
#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "support.hpp"

namespace {

using gear::ConfigToken;
using K = gear::ConfigTokenKind;

struct Scanned {
    K kind;
    double value;      // Real
    int index;         // UndefinedVariable
    std::string text;  // Identifier
};

Scanned tok(K kind) { return {kind, 0.0, 0, ""}; }
Scanned real(double value) { return {K::Real, value, 0, ""}; }
Scanned name(const char* text) { return {K::Identifier, 0.0, 0, text}; }
Scanned undefined(int index) { return {K::UndefinedVariable, 0.0, index, ""}; }

// Scans the whole text; the text lives in a buffer of its own since the scanner may cut it.
std::vector<Scanned> scan_all(const std::string& source, const gear::ConfigVariableTable* table) {
    std::vector<char> buffer(source.begin(), source.end());
    buffer.push_back('\0');
    gear::set_scan_text(buffer.data());
    std::vector<Scanned> tokens;
    ConfigToken token{};
    while (gear::scan_token(token, table) == 0) {
        tokens.push_back({token.kind, token.value, token.index, token.text});
        if (tokens.size() > source.size() + 1) break;  // a scanner that stops advancing
    }
    return tokens;
}

// A table as the configuration step builds it for the default gear: N, DP, FR, BR and BL have
// values, P, A, C and B do not.
gear::ConfigVariableTable default_table() {
    gear::reset_module_state_for_testing();
    gear::ConfigVariableTable table;
    gear::build_config_table(table);
    return table;
}

void expect_tokens(const std::vector<Scanned>& got, const std::vector<Scanned>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i));
        EXPECT_EQ(got[i].kind, want[i].kind);
        if (want[i].kind == K::Real) {
            EXPECT_DOUBLE_EQ(got[i].value, want[i].value);
        } else if (want[i].kind == K::UndefinedVariable) {
            EXPECT_EQ(got[i].index, want[i].index);
        } else if (want[i].kind == K::Identifier) {
            EXPECT_EQ(got[i].text, want[i].text);
        }
    }
}

TEST(ConfigScanner, ScansTokensOfTheLanguage) {
    test_support::ModuleStateGuard state;
    const gear::ConfigVariableTable table = default_table();
    struct Case {
        const char* text;
        bool with_table;
        std::vector<Scanned> tokens;
    };
    const Case cases[] = {
        {"  2.5e-3,", false, {real(0.0025), tok(K::Comma)}},
        {"0x1F", false, {real(31)}},
        {"0XfF 0x", false, {real(255), real(0)}},
        {"0xFFFFFFFFF", false, {real(4294967295.0)}},  // accumulated in 32 bits
        {"012", false, {real(12)}},
        {"3e2", false, {real(3), name("e2")}},
        {"1.5e", false, {real(1.5)}},
        {"1.5E+2 .5 . 7.", false, {real(150), real(0.5), real(0), real(7)}},
        {"1.5e+-3", false, {real(1.5), tok(K::Minus), real(3)}},
        {"A = 1 # note", true, {undefined(gear::var_A), tok(K::Equals), real(1), tok(K::Comment)}},
        {"Default", false, {name("default")}},
        {"dp DP N", true, {name("dp"), real(2.0), real(20)}},
        {"DP N", false, {name("dp"), name("n")}},
        {"Pressure_Angle2x", false, {name("pressure_angle2x")}},
        {"+-*/%^()[],=",
         false,
         {tok(K::Plus), tok(K::Minus), tok(K::Times), tok(K::Divide), tok(K::Percent),
          tok(K::Caret), tok(K::LeftParen), tok(K::RightParen), tok(K::LeftBracket),
          tok(K::RightBracket), tok(K::Comma), tok(K::Equals)}},
        {"_a:;!$\r\xC3\xA9",
         false,
         {tok(K::Unknown), name("a"), tok(K::Unknown), tok(K::Unknown), tok(K::Unknown),
          tok(K::Unknown), tok(K::Unknown), tok(K::Unknown), tok(K::Unknown)}},
        {" \t\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_tokens(scan_all(c.text, c.with_table ? &table : nullptr), c.tokens);
    }
}

TEST(ConfigScanner, CommentCutsTheRestOfTheText) {
    test_support::ModuleStateGuard state;
    char line[] = "P # = 3\n";
    gear::set_scan_text(line);
    ConfigToken token{};
    ASSERT_EQ(gear::scan_token(token, nullptr), 0);
    ASSERT_EQ(gear::scan_token(token, nullptr), 0);
    EXPECT_EQ(token.kind, K::Comment);
    EXPECT_EQ(std::string(line), "P #");
    EXPECT_EQ(gear::scan_token(token, nullptr), -1);
}

TEST(ConfigScanner, EndIsSticky) {
    test_support::ModuleStateGuard state;
    char line[] = "N";
    gear::set_scan_text(line);
    ConfigToken token{};
    ASSERT_EQ(gear::scan_token(token, nullptr), 0);
    token.kind = K::Comma;  // the end leaves the token as it was
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gear::scan_token(token, nullptr), -1);
    EXPECT_EQ(token.kind, K::Comma);
    EXPECT_EQ(gear::scan_position(), 1);

    gear::set_scan_text(line);  // a new text starts over
    EXPECT_EQ(gear::scan_token(token, nullptr), 0);
    gear::set_scan_text(nullptr);
    EXPECT_EQ(gear::scan_token(token, nullptr), -1);
}

TEST(ConfigScanner, LongNamesAndNumbersKeepTheirFirst200Characters) {
    test_support::ModuleStateGuard state;
    const std::vector<Scanned> long_name = scan_all(std::string(250, 'Q') + " 1", nullptr);
    ASSERT_EQ(long_name.size(), 2u);
    EXPECT_EQ(long_name[0].text, std::string(200, 'q'));
    EXPECT_EQ(long_name[1].value, 1);

    // A number longer than the token keeps still gets its full value.
    const std::vector<Scanned> number = scan_all(std::string(300, '1') + ".5", nullptr);
    ASSERT_EQ(number.size(), 1u);
    EXPECT_DOUBLE_EQ(number[0].value, 1.111111111111111e299);
    const std::vector<Scanned> digits = scan_all(std::string(400, '9'), nullptr);
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_EQ(digits[0].value, HUGE_VAL);
}

}  // namespace
