// The real-field exchange of the gear dialog: the fixed notation a field shows, the strict parse
// of what was typed, the trimming of zeros, and the range check with its message and focus.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dialog/dialog.hpp"
#include "dialog/headless.hpp"
#include "host/front_end.hpp"
#include "module/cogmaker_app.hpp"
#include "module/field_exchange.hpp"

namespace {

using gear::format_fixed_real;
using gear::real_field_digits;

// Chains the formatting and the trimming in the order a field needs them, so the table below
// states the text a user would see and not the raw fifteen decimals.
std::string shown(double value) {
    std::string text = format_fixed_real(value, real_field_digits);
    gear::trim_trailing_zeros(text);
    return text;
}

TEST(RealFieldDisplay, FixedNotationWithTheTrailingZerosTrimmed) {
    struct Case {
        double value;
        const char* text;
    };
    // Rounding happens at the 15th decimal: 1.0e-16 lies below 5e-16 and vanishes, 6.0e-16 lies
    // above it and becomes 1e-15, and 0.12345678901234567 has its 15th decimal raised from 5 to 6.
    // A value that is all zeros after the point still keeps one of them.
    const Case cases[] = {
        {0.05, "0.05"},
        {0.0, "0.0"},
        {20.0, "20.0"},
        {14.5, "14.5"},
        {1.0e12, "1000000000000.0"},
        {1.0 / 3.0, "0.333333333333333"},
        {1.0e-16, "0.0"},                // below half of the last decimal
        {6.0e-16, "0.000000000000001"},  // rounded up to it
        {123.456, "123.456"},            // digits after the 17th are written as 0
        {-2.5, "-2.5"},
        {90.0, "90.0"},
        {0.12345678901234567, "0.123456789012346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.value), c.text);
    }
}

// Two limits meet here. 123.456 has three digits before the point, so its 17 significant digits
// end at the 14th decimal and the 15th is filled with 0, although the nearest double is slightly
// above 123.456.
TEST(RealFieldDisplay, UntrimmedTextHasFifteenDecimalsAndAtMostSeventeenSignificantDigits) {
    EXPECT_EQ(format_fixed_real(2.0, 15), "2.000000000000000");
    EXPECT_EQ(format_fixed_real(90.0, 15), "90.000000000000000");
    EXPECT_EQ(format_fixed_real(1.0e12, 15), "1000000000000.000000000000000");
    EXPECT_EQ(format_fixed_real(123.456, 15), "123.456000000000000");
    // A large value is built in full.
    EXPECT_EQ(format_fixed_real(1.0e22, 15),
              "1" + std::string(22, '0') + "." + std::string(15, '0'));
    // 1.0e300 has 301 digits before the point, then the point and 15 decimals, 317 characters in
    // all, so no fixed buffer sized for everyday values would hold it.
    EXPECT_EQ(format_fixed_real(1.0e300, 15).size(), 301u + 1u + 15u);
    // Width and precision follow the digits.
    EXPECT_EQ(format_fixed_real(1.5, 2), "1.50");
    // With no decimals asked for, the point is left out as well.
    EXPECT_EQ(format_fixed_real(7.0, 0), "7");
}

TEST(TrimTrailingZeros, KeepsTheDigitAfterThePointAndLeavesTextsWithoutOne) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The digit kept is the one after the first point, which is why "3.10.00" loses both of its
    // last zeros. Trimming works from the very end of the text, so the blank that closes "1.000 "
    // shields the zeros before it.
    const Case cases[] = {
        {"2.000000000000000", "2.0"},
        {"0.050000000000000", "0.05"},
        {"14.500000000000000", "14.5"},
        {"10.0", "10.0"},
        {"100", "100"},
        {"2.", "2."},
        {"1.000 ", "1.000 "},

        {"", ""},
        {"3.10.00", "3.10."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::string text = c.before;
        gear::trim_trailing_zeros(text);
        EXPECT_EQ(text, c.after);
    }
}

TEST(ParseRealText, AcceptsOnlyANumberBetweenBlanks) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks and tabs may surround the number, but a newline may not. A zero passes as "0", while
    // "-0", "+0" and ".0" are refused even though ".5" and "-0.5" are accepted.
    const Case cases[] = {
        {"  12.5  ", true, 12.5}, {"\t12.5", true, 12.5}, {"1e3", true, 1000.0},
        {"0", true, 0.0},         {"-0.5", true, -0.5},   {".5", true, 0.5},
        {"12.5 mm", false, 0},    {"-0", false, 0},       {"+0", false, 0},
        {".0", false, 0},         {"", false, 0},         {"12.5\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // 42 is a marker that no row of the table parses to, so a refused text that still wrote to
        // the output would show up.
        double value = 42.0;
        EXPECT_EQ(gear::parse_real_text(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 42.0);
    }
}

// ---------------------------------------------------------------------------------------------
// A dialog with two real fields, exchanged and checked as the gear dialog does.
const dialog::DialogTemplate& two_fields() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every dialog made from it.
    static const dialog::DialogTemplate t = [] {
        dialog::DialogTemplate tmpl;
        tmpl.id = 901;
        tmpl.title = "Reals";
        tmpl.system_menu = true;
        tmpl.controls = {
            dialog::make_control(50, dialog::ControlKind::edit, "", {}, true),
            dialog::make_control(51, dialog::ControlKind::edit, "", {}, true),
            dialog::make_control(dialog::id_ok, dialog::ControlKind::default_push_button, "OK", {},
                                 true),
        };
        return tmpl;
    }();
    return t;
}

class RealsDialog : public dialog::CDialog {
  public:
    RealsDialog() : CDialog(two_fields(), nullptr) {}
    double angle = 20.0;
    double radius = 0.05;

  protected:
    // Each range check directly follows the exchange of its own field. The order matters: the
    // check has to blame the field just exchanged, and a failure at 50 has to end the pass before
    // 51 is read.
    void DoDataExchange(dialog::CDataExchange& dx) override {
        gear::exchange_real_field(dx, 50, angle, real_field_digits);
        gear::validate_real_range(dx, angle, 0.0, 90.0);
        gear::exchange_real_field(dx, 51, radius, real_field_digits);
        gear::validate_real_range(dx, radius, 0.0, 1.0e12);
    }
};

class RealFieldExchange : public ::testing::Test {
  protected:
    void SetUp() override { gear::the_app(); }
    host::RecordingFrontEnd recorded;
    // Declared after the recorder it refers to, so it is destroyed first and never outlives it.
    host::ScopedFrontEnd scoped{recorded};
    dialog::HeadlessBackend backend;
    RealsDialog dlg;

    // Runs the dialog with `angle` and `radius` typed, then Enter; the boxes shown.
    std::vector<host::RecordingFrontEnd::Event> accept(const std::string& angle,
                                                       const std::string& radius) {
        // The actions are only queued here; DoModal then plays them in this order.
        backend.Type(50, angle).Type(51, radius).Enter();
        dlg.DoModal(backend);
        return recorded.boxes();
    }
};

TEST_F(RealFieldExchange, LoadsTheTrimmedNotationAndReadsTypedNumbersBack) {
    // Queued ahead of the typing in accept(), so it sees the texts loaded from the members'
    // initial values.
    backend.Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(50), "20.0");
        EXPECT_EQ(d.GetDlgItemText(51), "0.05");
    });
    EXPECT_TRUE(accept(" 90 ", "1e3").empty());
    EXPECT_EQ(dlg.angle, 90.0);  // both ends of the range pass
    EXPECT_EQ(dlg.radius, 1000.0);
}

TEST_F(RealFieldExchange, OutOfRangeValuesNameTheLimitsInFifteenDecimals) {
    struct Case {
        const char* angle;
        const char* radius;
        const char* message;
        int focus;
    };
    // The rows that blame field 51 give a valid angle of 45, since a bad angle would stop the pass
    // first. Text that is no number gets the shorter message, without limits.
    const Case cases[] = {
        {"90.5", "0", "Please enter a number between 0.000000000000000 and 90.000000000000000.",
         50},
        {"-0.5", "0", "Please enter a number between 0.000000000000000 and 90.000000000000000.",
         50},
        {"45", "1e13",
         "Please enter a number between 0.000000000000000 and 1000000000000.000000000000000.", 51},
        {"12.5 mm", "0", "Please enter a number.", 50},
        {"45", "", "Please enter a number.", 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.angle) + " / " + c.radius);
        recorded.clear();
        // A new dialog for each row, so that neither values nor focus carry over from the row
        // before.
        RealsDialog fresh;
        int focus = 0;
        int selected_end = 0;
        // The inspection comes after Enter, when the refused dialog is still open, and notes which
        // field has the focus and how much of it is selected.
        backend.Type(50, c.angle).Type(51, c.radius).Enter().Inspect([&](dialog::CDialog& d) {
            focus = d.GetFocus();
            selected_end = d.Item(focus).SelectionEnd();
            EXPECT_EQ(d.Item(focus).SelectionStart(), 0);
        });
        // Enter was refused, so Escape is what closes the dialog and yields the cancel result.
        backend.Escape();
        EXPECT_EQ(fresh.DoModal(backend), dialog::id_cancel);  // the dialog stayed open
        ASSERT_EQ(recorded.boxes().size(), 1u);
        EXPECT_EQ(recorded.boxes()[0].text, c.message);
        EXPECT_EQ(recorded.boxes()[0].caption, "cogmaker.dll");
        EXPECT_EQ(recorded.boxes()[0].box, host::BoxKind::platform);
        EXPECT_EQ(focus, c.focus);
        // The selection runs from 0 to the length of the text, so the whole wrong entry is marked.
        EXPECT_EQ(selected_end, static_cast<int>(fresh.Item(c.focus).GetText().size()));
    }
}

TEST_F(RealFieldExchange, AFailedParseLeavesTheValueAsItWas) {
    EXPECT_EQ(accept("abc", "0.5").size(), 1u);
    EXPECT_EQ(dlg.angle, 20.0);
    EXPECT_EQ(dlg.radius, 0.05);  // not read: the pass stopped at the angle
}

TEST_F(RealFieldExchange, ReadsOnlyTheFirstSixtyThreeCharacters) {
    // 63 characters of a number and blanks, then text the parse would refuse.
    const std::string typed = "12.25" + std::string(58, ' ') + "garbage";
    // 5 characters of number and 58 blanks make 63, so all 7 letters of the last word fall past
    // the limit.
    ASSERT_EQ(typed.size(), 70u);
    EXPECT_TRUE(accept(typed, "0").empty());
    EXPECT_EQ(dlg.angle, 12.25);

    RealsDialog second;
    recorded.clear();
    // One blank fewer puts the x at position 63, inside the part that is read, and the parse
    // refuses it.
    backend.Type(50, "12.25" + std::string(57, ' ') + "x").Enter().Escape();
    second.DoModal(backend);
    EXPECT_EQ(recorded.boxes().size(), 1u);  // the 63rd character is still read
}

// Comparisons with NaN are false, so a check that only asked whether the value is below the
// minimum or above the maximum would let it through.
TEST_F(RealFieldExchange, NotANumberFailsTheRangeCheck) {
    dialog::CDataExchange dx(dlg, true);
    gear::validate_real_range(dx, std::numeric_limits<double>::quiet_NaN(), 0.0, 90.0);
    EXPECT_TRUE(dx.Failed());
    // With false the exchange loads the fields instead of reading them, and 1000 passes unchecked
    // although it is far above 90. The single box counted at the end is the one from the NaN.
    dialog::CDataExchange loading(dlg, false);
    gear::validate_real_range(loading, 1000.0, 0.0, 90.0);
    EXPECT_FALSE(loading.Failed());
    EXPECT_EQ(recorded.boxes().size(), 1u);
}

}  // namespace
