// The dialog kit: the platform's display format and parse rules, the exchange passes with their
// fail path, focus and tab order, the modal run and its results, message boxes and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dialog/dialog.hpp"
#include "dialog/exchange.hpp"
#include "dialog/headless.hpp"
#include "host/front_end.hpp"

namespace {

using dialog::ControlKind;
using dialog::make_control;

// The rows bracket the two points where the notation changes: 0.1 and 999999999999999 keep the
// plain form, while 0.05 and 1.0e15 go over to an exponent padded to three digits. The decimal
// point stays even when no digit follows it, and zero takes the exponent form.
TEST(GeneralRealFormat, ShowsFifteenSignificantDigitsWithTheTrailingZerosDropped) {
    struct Case {
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {2.0, "2."},
        {2.5, "2.5"},
        {0.05, "5.e-002"},
        {20.0, "20."},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {-2.0, "-2."},
        {-0.05, "-5.e-002"},
        {1.0 / 3.0, "0.333333333333333"},
        {123.456, "123.456"},
        {12345678901234.5, "12345678901234.5"},
        {999999999999999.0, "999999999999999."},
        {1.0e15, "1.e+015"},
        {1.5e20, "1.5e+020"},
        {1.0e-5, "1.e-005"},
        {1.0e-300, "1.e-300"},
        {0.0, "0.e+000"},
        // The digits are rounded before the notation is chosen.
        {0.09999999999999999, "0.1"},
        {999999999999999.9, "1.e+015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(dialog::format_general_real(c.value), c.shown);
    }
}

// A zero result is accepted only if the first character after the blanks is the digit 0: "0" and
// "0.0" pass, while "-0", "+0" and ".0" fail. Nonzero numbers may begin with a sign or a point, as
// "-0.5" and ".5" do. A newline is not a blank here, and a value too large for a double fails
// instead of being clamped.
TEST(PlatformParse, RealNumbersAreDecimalTextBetweenBlanksAndTabs) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5}, {" \t12.5 \t", true, 12.5}, {"1e3", true, 1000.0}, {"0", true, 0.0},
        {"0.0", true, 0.0},   {"-0.5", true, -0.5},       {".5", true, 0.5},     {"+2", true, 2.0},
        {"", false, 0},       {"   ", false, 0},          {"-0", false, 0},      {"+0", false, 0},
        {".0", false, 0},     {"12.5 mm", false, 0},      {"12,5", false, 0},    {"abc", false, 0},
        {"1e999", false, 0},  {"inf", false, 0},          {"nan", false, 0},     {"0x10", false, 0},
        {"\n12", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // No row expects -7, so a parse that fails and still writes to its output, even a zero,
        // shows up in the second check.
        double value = -7.0;
        EXPECT_EQ(dialog::parse_real(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -7.0);
    }
}

// The zero rule is the one for real numbers, so "0" passes and "-0" fails. Range is treated
// differently: a value that is too large still succeeds, with the result held at the largest
// unsigned, where the real parse refuses "1e999".
TEST(PlatformParse, UnsignedNumbersFollowTheUnsignedRule) {
    struct Case {
        const char* text;
        bool ok;
        unsigned value;
    };
    const Case cases[] = {
        {"20", true, 20},
        {"  20\t ", true, 20},
        {"0", true, 0},
        {" 0", true, 0},
        {"+7", true, 7},
        {"-1", true, 4294967295u},  // a negative number reads modulo 2 to the power 32
        {"-2", true, 4294967294u},
        {"4294967295", true, 4294967295u},
        {"99999999999", true, 4294967295u},  // too large: the largest value
        {"", false, 0},
        {"-0", false, 0},
        {"+0", false, 0},
        {"x", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"2.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // 99 is the value of no row, so it can only survive if a failed parse leaves its output
        // alone.
        unsigned value = 99;
        EXPECT_EQ(dialog::parse_unsigned(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99u);
    }
}

TEST(PlatformMessages, LimitsTakeThePlaceOfTheInserts) {
    EXPECT_EQ(dialog::format_message(dialog::message_integer_range, "0", "255"),
              "Please enter an integer between 0 and 255.");
    // Inserts are found by number and not by position, so %2 may come first. With two arguments
    // given, %3 has nothing to stand for it and stays in the text, as does the lone percent sign
    // at the end.
    EXPECT_EQ(dialog::format_message("%2-%1-%3%", "a", "b"), "b-a-%3%");
}

// ---------------------------------------------------------------------------------------------
// A small dialog with one field of each kind the platform's rules exchange.
const dialog::DialogTemplate& sample_template() {
    // Built on the first call and kept until the program ends, so the reference passed to a
    // dialog's constructor stays valid however long that dialog lives.
    static const dialog::DialogTemplate sample = [] {
        dialog::DialogTemplate t;
        t.id = 900;
        t.title = "Sample";
        t.rect = {0, 0, 100, 100};
        t.system_menu = true;
        dialog::ControlTemplate list =
            make_control(20, ControlKind::drop_down_list, "", {0, 0, 10, 10}, true);
        list.items = {"zero", "one", "two"};
        dialog::ControlTemplate locked =
            make_control(40, ControlKind::edit, "", {0, 0, 10, 10}, true);
        locked.disabled = true;
        // The order here is the tab order, and the last argument of make_control says whether the
        // control is a tab stop. Field 11 stands after the disabled field 40 on purpose: tabbing
        // from 30 has to step over 40 to reach it.
        t.controls = {
            make_control(dialog::no_id, ControlKind::label, "Count", {0, 0, 10, 10}, false),
            make_control(10, ControlKind::edit, "", {0, 0, 10, 10}, true),
            list,
            make_control(30, ControlKind::check_box, "Flag", {0, 0, 10, 10}, true),
            locked,
            make_control(11, ControlKind::edit, "", {0, 0, 10, 10}, true),
            make_control(dialog::id_ok, ControlKind::default_push_button, "OK", {0, 0, 10, 10},
                         true),
            make_control(dialog::id_cancel, ControlKind::push_button, "Cancel", {0, 0, 10, 10},
                         true),
        };
        return t;
    }();
    return sample;
}

// The starting values of the members are what the controls show when the dialog opens. They are
// public so that a test can set them before the run and read them after it.
class SampleDialog : public dialog::CDialog {
  public:
    SampleDialog() : CDialog(sample_template(), nullptr) {}
    unsigned count = 5;
    int choice = 1;
    int flag = 1;
    double real = 2.0;
    int exchanges_after_count = 0;

  protected:
    // One function serves both directions: it loads the controls from the members when the dialog
    // opens and reads them back on Enter. The order matters, since after the first failure the
    // remaining exchanges do nothing.
    void DoDataExchange(dialog::CDataExchange& dx) override {
        dialog::exchange_unsigned(dx, 10, count);
        // This checks the member and not the control's text, so it has to follow the exchange that
        // fills count. "12" passes the exchange as a number and fails here.
        dialog::validate_unsigned_range(dx, count, 1, 9);
        if (!dx.Failed()) ++exchanges_after_count;
        dialog::exchange_list_index(dx, 20, choice);
        dialog::exchange_check(dx, 30, flag);
        dialog::exchange_real(dx, 11, real);
    }
};

// The members are built in the order of declaration and destroyed in reverse. recorded must
// therefore stay ahead of scoped, which is built from it and has to go first.
class DialogKit : public ::testing::Test {
  protected:
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
    dialog::HeadlessBackend backend;
    SampleDialog dlg;

    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(DialogKit, OpensWithFieldsLoadedAndTheFocusOnTheFirstTabStop) {
    // Steps given to the backend are queued, not run. They are played inside DoModal, so the
    // dialog passed to this function is open and its fields are loaded.
    backend.Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(10), "5");
        EXPECT_EQ(d.GetDlgItemText(11), "2.");
        EXPECT_EQ(d.Item(20).Items().size(), 3u);
        EXPECT_EQ(d.Item(20).GetCurSel(), 1);
        EXPECT_EQ(d.Item(30).GetCheck(), 1);
        EXPECT_EQ(d.GetFocus(), 10);  // the label is no tab stop
        EXPECT_EQ(d.Item(10).SelectionStart(), 0);
        EXPECT_EQ(d.Item(10).SelectionEnd(), 1);
    });
    EXPECT_EQ(dlg.DoModal(backend), dialog::id_cancel);
    // The script has no closing step, so the run ends with the Cancel result once the steps are
    // used up. RanOut tells this apart from a user who cancels.
    EXPECT_TRUE(backend.RanOut());
    EXPECT_EQ(backend.Shown(), std::vector<std::string>{"Sample"});
}

TEST_F(DialogKit, EnterAcceptsEscapeAndTheCloseBoxCancel) {
    // Typing replaces the text of a field, the click turns the check box from 1 to 0, and the
    // blanks round 2.25 are skipped by the parse.
    backend.Type(10, "7").Choose(20, 2).Click(30).Type(11, " 2.25 ").Enter();
    EXPECT_EQ(dlg.DoModal(backend), dialog::id_ok);
    EXPECT_EQ(dlg.count, 7u);
    EXPECT_EQ(dlg.choice, 2);
    EXPECT_EQ(dlg.flag, 0);
    EXPECT_EQ(dlg.real, 2.25);
    EXPECT_FALSE(backend.RanOut());

    // The backend is used again with a fresh script, while a new dialog starts from the default
    // members, so the 7 read back above cannot be mistaken for a result here.
    SampleDialog second;
    backend.Type(10, "8").Escape();
    EXPECT_EQ(second.DoModal(backend), dialog::id_cancel);
    EXPECT_EQ(second.count, 5u);  // Cancel reads nothing back

    SampleDialog third;
    backend.CloseBox();
    EXPECT_EQ(third.DoModal(backend), dialog::id_cancel);
    EXPECT_FALSE(backend.RanOut());
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(DialogKit, AFailedReadBackStopsAtTheFieldFocusesItAndKeepsTheDialogOpen) {
    backend.Focus(30)
        .Type(10, "12")
        .Choose(20, 0)
        .Enter()
        .Inspect([](dialog::CDialog& d) {
            EXPECT_TRUE(d.IsOpen());
            EXPECT_EQ(d.GetFocus(), 10);
            EXPECT_EQ(d.Item(10).SelectionStart(), 0);
            EXPECT_EQ(d.Item(10).SelectionEnd(), 2);  // the whole text
        })
        .Type(10, "abc")
        .Enter()
        .Type(10, "3")
        .Type(11, "x")
        .Enter()
        .Inspect([](dialog::CDialog& d) { EXPECT_EQ(d.GetFocus(), 11); })
        .Escape();
    EXPECT_EQ(dlg.DoModal(backend), dialog::id_cancel);
    // One message for each failed Enter: 12 is a number outside 1 to 9, "abc" is no number, and in
    // the third pass 3 is accepted but "x" fails in the real field.
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"Please enter an integer between 1 and 9.",
                                                     "Please enter a positive integer.",
                                                     "Please enter a number."}));
    // The rules after a failure did nothing: the list choice was never read back before the
    // third pass, which read it.
    EXPECT_EQ(dlg.exchanges_after_count, 2);  // the loading pass and the third pass
    // Cancelling does not undo what an earlier pass has stored. The third pass read 3 and item 0
    // into the members before it failed at field 11, and they remain after Escape.
    EXPECT_EQ(dlg.choice, 0);
    EXPECT_EQ(dlg.count, 3u);
}

// A dialog with a picture of its count: one path of `count` points.
class PictureDialog : public SampleDialog {
  public:
    int drawings = 0;

  protected:
    void DrawPicture(dialog::CPicture& picture) override {
        ++drawings;
        std::string message;
        int failed = dialog::no_id;
        const unsigned kept = count;  // the quiet read writes the value; only Accept may keep it
        // The read runs the exchange into the members, so on success count is the typed number and
        // the path gets that many points. On failure the picture carries the field's id and the
        // message instead.
        if (ReadFieldsQuietly(message, failed))
            picture.paths.push_back(
                {std::vector<dialog::PicturePoint>(count), dialog::black, false});
        else
            picture.notes = {std::to_string(failed) + ": " + message};
        // Without this, typing 7 and then pressing Escape would leave 7 in the dialog, where the
        // test expects the 5 it opened with.
        count = kept;
    }
};

TEST_F(DialogKit, APictureIsDrawnFromAQuietReadOnlyWhenAFieldChanged) {
    PictureDialog pictured;
    std::vector<std::string> seen;
    // Turns either kind of picture into one string: the number of points if there are no notes,
    // otherwise the first note.
    auto look = [&](dialog::CDialog& d) {
        const dialog::CPicture& picture = d.Picture();
        seen.push_back(picture.notes.empty() ? std::to_string(picture.paths.at(0).points.size())
                                             : picture.notes[0]);
    };
    backend.Inspect(look)
        .Inspect(look)
        .Type(10, "7")
        .Inspect(look)
        .Focus(30)
        .Type(10, "12")
        .Focus(30)
        .Inspect(look)
        .Inspect([](dialog::CDialog& d) { EXPECT_EQ(d.GetFocus(), 30); })
        .Escape();
    EXPECT_EQ(pictured.DoModal(backend), dialog::id_cancel);
    EXPECT_EQ(pictured.count, 5u);
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "5", "7",
                                              "10: Please enter an integer between 1 and 9."}));
    // Four looks but three drawings, for 5, 7 and 12: the second look finds no field changed and
    // gets the picture already drawn.
    EXPECT_EQ(pictured.drawings, 3);
    // The quiet read showed no box and left the focus where the user put it.
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(DialogKit, TabOrderSkipsLabelsAndDisabledFieldsAndWraps) {
    std::vector<int> order;
    backend.Inspect([&order](dialog::CDialog& d) {
        // Six presses go once round the six tab stops, 10, 20, 30, 11, OK (1) and Cancel (2), and
        // the focus recorded after the loop is 10 again.
        for (int i = 0; i < 6; ++i) {
            order.push_back(d.GetFocus());
            d.PressTab();
        }
        order.push_back(d.GetFocus());
        // The argument true tabs backwards, which from the first stop wraps to Cancel.
        d.PressTab(true);
        order.push_back(d.GetFocus());
    });
    dlg.DoModal(backend);
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30, 11, 1, 2, 10, 2}));
}

TEST_F(DialogKit, RefusesInputThatTheDialogWouldNotTake) {
    // Four refusals for four reasons: field 40 is disabled, there is no control 99, the list's
    // items end at index 2, and a check box takes no text. A refused step does not end the run, so
    // the inspection after them still takes place.
    backend.Type(40, "typed").Click(99).Choose(20, 3).Type(30, "x").Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(40), "");
        EXPECT_EQ(d.Item(20).GetCurSel(), 1);
    });
    dlg.DoModal(backend);
    EXPECT_EQ(backend.Refused().size(), 4u);
}

TEST_F(DialogKit, ListsAndCheckBoxesLoadOnlyWhatTheyCanShow) {
    dlg.choice = 7;  // no such item
    dlg.flag = 5;    // outside 0 to 2: set to 0 first
    backend.Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.Item(20).GetCurSel(), -1);
        EXPECT_EQ(d.Item(30).GetCheck(), 0);
    });
    backend.Enter();
    EXPECT_EQ(dlg.DoModal(backend), dialog::id_ok);
    // Enter reads back what the controls show and not what was loaded: the 7 had selected nothing,
    // so it returns as -1.
    EXPECT_EQ(dlg.choice, -1);
    EXPECT_EQ(dlg.flag, 0);

    SampleDialog indeterminate;
    indeterminate.flag = 2;
    backend.Inspect([](dialog::CDialog& d) { EXPECT_EQ(d.Item(30).GetCheck(), 2); }).Enter();
    indeterminate.DoModal(backend);
    EXPECT_EQ(indeterminate.flag, 0);  // only a checked box reads as 1
}

TEST_F(DialogKit, BoxesCarryTheApplicationsNameAndItsColoursPaintTheDialogs) {
    class App : public dialog::CWinApp {
      public:
        App() : CWinApp("sample.so") {}
        bool InitInstance() override {
            SetDialogBkColor({1, 2, 3}, {4, 5, 6});
            return true;
        }
    };
    // Kept so that the end of the block can be checked against whatever application, or none, was
    // in force before.
    const dialog::CWinApp* before = dialog::current_app();
    {
        App app;
        // Called by hand, since nothing here runs the application; the colours are set in this
        // call.
        app.InitInstance();
        dialog::message_box("hello");
        ASSERT_EQ(recorded.boxes().size(), 1u);
        EXPECT_EQ(recorded.boxes()[0].box, host::BoxKind::platform);
        EXPECT_EQ(recorded.boxes()[0].caption, "sample.so");
        EXPECT_EQ(dialog::dialog_colours().background, (dialog::Colour{1, 2, 3}));
        backend.Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.ControlColoursOf(nullptr).brush, (dialog::Colour{1, 2, 3}));
            // A null control stands for the dialog itself, and the first control is the label.
            // Both take the application's colours, while the edit field keeps a white brush.
            EXPECT_EQ(d.ControlColoursOf(&d.Controls()[0]).text, (dialog::Colour{4, 5, 6}));
            EXPECT_EQ(d.ControlColoursOf(d.GetDlgItem(10)).brush, dialog::white);
        });
        dlg.DoModal(backend);
    }
    // With it gone, the application before it is in force again.
    EXPECT_EQ(dialog::current_app(), before);
    EXPECT_NE(dialog::dialog_colours().background, (dialog::Colour{1, 2, 3}));
}

}  // namespace
