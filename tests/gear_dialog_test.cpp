// The gear dialog on the headless backend: its template, what it shows, the order and messages
// of its field checks, Accept, Cancel, Open, Save, Browse, Help and the colour of the Data File.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialog/headless.hpp"
#include "gear/records.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"
#include "module/cogmaker_app.hpp"
#include "module/gear_dialog.hpp"
#include "support.hpp"

namespace {

using dialog::ControlKind;
using gear::GearParameters;
using Kind = host::RecordingFrontEnd::Kind;
namespace ids = gear::ids;

// The rows are compared with the template by position, so this test pins the order of the controls
// as well as their places. That order is also the order in which Tab moves, so a control inserted
// in the middle fails here and in the tab test below.
TEST(GearDialogTemplate, FrameControlsAndTabOrder) {
    const dialog::DialogTemplate& t = gear::gear_dialog_template();
    EXPECT_EQ(t.id, 143);
    EXPECT_EQ(t.title, "Construct a Gear dsn file");
    EXPECT_EQ(t.rect, (dialog::Rect{25, 25, 251, 258}));
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.font_points, 8);
    EXPECT_TRUE(t.title_bar && t.system_menu && t.modal_frame);

    struct Row {
        int id;
        ControlKind kind;
        const char* text;
        dialog::Rect rect;
    };
    // Labels carry this shared id, so a label cannot be told from another by id, only by its
    // position in the template.
    const int none = dialog::no_id;
    const Row rows[] = {
        {106, ControlKind::push_button, "Open", {212, 8, 35, 12}},
        {107, ControlKind::push_button, "Save", {212, 20, 35, 12}},
        {103, ControlKind::edit, "", {36, 40, 170, 15}},
        {109, ControlKind::push_button, "Browse...", {212, 40, 35, 15}},
        {1002, ControlKind::edit, "", {60, 64, 65, 12}},
        {1001, ControlKind::edit, "", {60, 84, 65, 12}},
        {1007, ControlKind::edit, "", {60, 104, 65, 12}},
        {1010, ControlKind::edit, "", {60, 124, 65, 12}},
        {1009, ControlKind::edit, "", {60, 164, 65, 12}},
        {1005, ControlKind::edit, "", {59, 185, 65, 12}},
        {198, ControlKind::drop_down_list, "", {59, 204, 65, 65}},
        {1006, ControlKind::check_box, "Shaved Teeth", {59, 225, 60, 10}},
        {1008, ControlKind::check_box, "Make the whole gear", {59, 241, 88, 10}},
        {108, ControlKind::push_button, "&Help", {212, 220, 35, 15}},
        {1, ControlKind::default_push_button, "&Accept", {172, 238, 35, 15}},
        {101, ControlKind::edit, "", {36, 12, 170, 15}},
        {2, ControlKind::push_button, "&Cancel", {212, 238, 35, 15}},
        {none, ControlKind::label, "Data File", {4, 16, 30, 10}},
        {none, ControlKind::label, "Color", {4, 204, 20, 7}},
        {none, ControlKind::label, "Layer", {4, 185, 30, 10}},
        {none, ControlKind::label, "Diametral Pitch", {4, 88, 50, 10}},
        {none, ControlKind::label, "No. of Teeth", {4, 68, 50, 7}},
        {none, ControlKind::label, "Fillet radius", {4, 104, 40, 10}},
        {none, ControlKind::label, "Pressure angle", {4, 144, 51, 11}},
        {none, ControlKind::label, "DSN File", {4, 44, 30, 9}},
        {none, ControlKind::label, "Base fillet radius", {4, 124, 56, 10}},
        {none, ControlKind::label, "Backlash", {4, 164, 40, 10}},
        {199, ControlKind::edit, "", {60, 142, 65, 12}},
        // The added inputs come after the specified controls, which keep their places.
        {none, ControlKind::label, "Profile shift", {129, 66, 51, 10}},
        {1011, ControlKind::edit, "", {181, 64, 27, 12}},
        {1013, ControlKind::check_box, "Generated root", {129, 78, 79, 10}},
        {none, ControlKind::label, "Tip shortening", {129, 94, 51, 10}},
        {1012, ControlKind::edit, "", {181, 92, 27, 12}},
        {none, ControlKind::label, "External / Internal / Rack", {129, 110, 118, 10}},
        {1014, ControlKind::drop_down_list, "", {129, 121, 79, 45}},
    };
    // Inputs added later bring their controls after these.
    ASSERT_GE(t.controls.size(), std::size(rows));
    // Only the listed rows are compared. Controls past the end of the table still go through the
    // frame and overlap checks further down.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const dialog::ControlTemplate& c = t.controls[i];
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.kind, rows[i].kind);
        EXPECT_EQ(c.text, rows[i].text);
        EXPECT_EQ(c.rect, rows[i].rect);
        // Every listed control except a label takes part in tabbing. This includes the disabled
        // field 101, which Tab then skips because it is disabled, not because it lacks the tab
        // stop.
        EXPECT_EQ(c.tab_stop, c.kind != ControlKind::label);
        // Control 101 is the Data File field, which is filled by Open and Save and from the
        // record, not by typing.
        EXPECT_EQ(c.disabled, c.id == 101);
        if (c.kind == ControlKind::edit) {
            EXPECT_TRUE(c.border && c.auto_hscroll);
        }
    }
    const dialog::ControlTemplate* colours = t.find(198);
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->vertical_scroll);
    const std::vector<std::string> items = {
        "0 - Black",     "1 - Dark Blue",   "2 - Dark Green",  "3 - Dark Cyan",
        "4 - Dark Red",  "5 - Dark Purple", "6 - Dark Yellow", "7 - Light Grey",
        "8 - Dark Grey", "9 - Blue",        "10 - Green",      "11 - Cyan",
        "12 - Red",      "13 - Purple",     "14 - Yellow",     "15 - White"};
    EXPECT_EQ(colours->items, items);
    // Every control lies inside the frame and overlaps no other (a dropped-down list may reach
    // past the frame's foot and over what lies below it, as the colour list does).
    const auto overlap = [](const dialog::Rect& a, const dialog::Rect& b) {
        // Strict comparisons let controls share an edge. Open covers y from 8 to 20 and Save
        // starts at 20, so 20 < 20 is false and the two do not count as overlapping.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    const auto face = [](const dialog::ControlTemplate& c) {
        dialog::Rect r = c.rect;
        // The template height of a list is its dropped-down height. The colour list starts at 204
        // with height 65 and would end at 269, past the frame's 258; closed it ends at 216, clear
        // of the check box at 225.
        if (c.kind == ControlKind::drop_down_list) r.height = 12;  // as shown when closed
        return r;
    };
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const dialog::Rect a = face(t.controls[i]);
        SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + t.controls[i].text + "\"");
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= t.rect.width &&
                    a.y + a.height <= t.rect.height);
        // Overlap is symmetric, so starting at i + 1 tests each pair once and keeps a control from
        // being compared with itself.
        for (std::size_t k = i + 1; k < t.controls.size(); ++k)
            EXPECT_FALSE(overlap(a, face(t.controls[k]))) << "and control " << k + 1;
    }
    const dialog::ControlTemplate* kinds = t.find(1014);
    ASSERT_NE(kinds, nullptr);
    // The order matters because the selected index stands for the kind of part: a later test
    // chooses index 2 and expects PartKind::rack in the record.
    EXPECT_EQ(kinds->items, (std::vector<std::string>{"External", "Internal", "Rack"}));
}

// Shared set-up for the dialog tests. A test queues actions on the backend, and answers for file
// prompts on the recording front end, then calls run(), which plays them against a new dialog.
// What the user would have been told is read from the recorded boxes and events, and what was kept
// from GearParameters and AddedInputs.
class GearDialog : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        // The base fixture goes first, since the environment string for the next call comes from
        // it.
        ModuleFixture::SetUp();
        host::init_host_env(environment(false).c_str());
        gear::set_math_constants();
        // The returned reference is dropped because the call is made for its effect: afterwards
        // dialog::current_app() is this object, which gives the field messages their caption and
        // the dialogs their colours.
        gear::the_app();
    }

    // Each call builds a new dialog, so a second run in the same test sees only what the first
    // left in the records, not its field texts. The result is dialog_accepted or dialog_cancelled
    // in these tests.
    int run() {
        gear::CGearDlg dlg(nullptr);
        return dlg.DoModal(backend);
    }

    // Gives the texts in the order the boxes appeared. Comparing the whole list also proves that
    // no further box was shown.
    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) texts.push_back(box.text);
        return texts;
    }
    // Counts events since the last recorded.clear(), so a loop that wants a count for each pass
    // must clear first.
    int count(Kind kind) const {
        int n = 0;
        for (const auto& e : recorded.events) n += e.kind == kind ? 1 : 0;
        return n;
    }

    // Queued actions take effect during run(), not when they are queued. Lambdas given to Inspect
    // therefore run later, and any local they capture by reference must still be alive when run()
    // is called.
    dialog::HeadlessBackend backend;
};

TEST_F(GearDialog, AFreshModuleShowsTheInitialValues) {
    backend.Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(ids::num_teeth), "20");
        EXPECT_EQ(d.GetDlgItemText(ids::diametral_pitch), "2.");
        EXPECT_EQ(d.GetDlgItemText(ids::fillet_radius), "0.05");
        EXPECT_EQ(d.GetDlgItemText(ids::base_fillet_radius), "0.05");
        EXPECT_EQ(d.GetDlgItemText(ids::backlash), "0.0");
        EXPECT_EQ(d.GetDlgItemText(ids::pressure_angle), "20.0");
        EXPECT_EQ(d.GetDlgItemText(ids::layer), "0");
        const dialog::CControl& colours = d.Item(ids::color);
        // A fatal assertion inside a lambda leaves only the lambda, so here it skips the remaining
        // checks of this Inspect while the test itself goes on to its last line.
        ASSERT_EQ(colours.GetCurSel(), 13);
        EXPECT_EQ(colours.Items().at(13), "13 - Purple");
        EXPECT_EQ(d.Item(ids::shaved).GetCheck(), 1);
        EXPECT_EQ(d.Item(ids::whole_gear).GetCheck(), 1);
        EXPECT_EQ(d.GetDlgItemText(ids::data_file), "");
        EXPECT_EQ(d.GetDlgItemText(ids::dsn_file), "");
        EXPECT_FALSE(d.Item(ids::data_file).IsEnabled());
        // The first control in tab order has the focus when the dialog opens.
        EXPECT_EQ(d.GetFocus(), ids::open);
    });
    // The script holds no Escape or Cancel; a script that ends with the dialog still open gives
    // the cancelled result.
    EXPECT_EQ(run(), gear::dialog_cancelled);
}

TEST_F(GearDialog, TabGoesThroughTheTemplateOrderWithThePressureAngleLast) {
    std::vector<int> order;
    backend.Inspect([&order](dialog::CDialog& d) {
        // The template's specified and added controls include 22 that are not labels. The disabled
        // Data File field is skipped, which leaves 21 stops, and the focus is read before each Tab
        // so that the starting control is counted too.
        for (int i = 0; i < 21; ++i) {
            order.push_back(d.GetFocus());
            d.PressTab();
        }
    });
    run();
    // The specified controls, then the added inputs' controls after them.
    const std::vector<int> expected = {106,  107,  103,  109,  1002, 1001, 1007,
                                       1010, 1009, 1005, 198,  1006, 1008, 108,
                                       1,    2,    199,  1011, 1013, 1012, 1014};
    EXPECT_EQ(order, expected);
}

TEST_F(GearDialog, TheDataFileFieldTakesNoTyping) {
    backend.Type(ids::data_file, "typed.gr").Escape();
    run();
    // The one refused action is the typing into the disabled field; the Escape after it goes
    // through.
    EXPECT_EQ(backend.Refused().size(), 1u);
}

TEST_F(GearDialog, AcceptWithoutAnyFileNameKeepsTheDialogOpen) {
    // Enter works as a press of the default button, Accept. All fields still hold valid initial
    // values, so the missing file name is the only thing left to complain about.
    backend.Enter()
        .Inspect([](dialog::CDialog& d) { EXPECT_TRUE(d.IsOpen()); })
        .Type(ids::num_teeth, "30")
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    ASSERT_EQ(recorded.boxes().size(), 1u);
    EXPECT_EQ(recorded.boxes()[0].text, "No file name specified");
    EXPECT_EQ(recorded.boxes()[0].caption, "Error");
    EXPECT_EQ(recorded.boxes()[0].box, host::BoxKind::error);
    // The 30 was typed after the refusal, and leaving by Escape copies nothing, so the record
    // keeps its initial 20.
    EXPECT_EQ(GearParameters.num_teeth, 20);
}

// Each case puts one bad text into an otherwise valid dialog and expects one box, the focus on the
// offending field and a dialog that is still open.
TEST_F(GearDialog, EachFieldRuleNamesItsProblemAndFocusesTheField) {
    struct Case {
        int id;
        const char* typed;
        const char* message;
    };
    // Two kinds of failure are covered. Text that does not parse gets the general message: "1.5"
    // and an empty field are not integers. Text that parses but is out of range gets the limits:
    // "-1" for the layer is an integer, yet below 0. Several values lie just past a limit, such as
    // 256 against 255 and 65536 against 65535.
    const Case cases[] = {
        {ids::diametral_pitch, "two", "Please enter a number."},
        {ids::layer, "256", "Please enter an integer between 0 and 255."},
        {ids::layer, "-1", "Please enter an integer between 0 and 255."},
        {ids::layer, "1.5", "Please enter a positive integer."},
        {ids::num_teeth, "0", "Please enter an integer between 1 and 65535."},
        {ids::num_teeth, "65536", "Please enter an integer between 1 and 65535."},
        {ids::num_teeth, "", "Please enter a positive integer."},
        {ids::fillet_radius, "-0.1",
         "Please enter a number between 0.000000000000000 and 1000000000000.000000000000000."},
        {ids::backlash, "100000000.5",
         "Please enter a number between 0.000000000000000 and 100000000.000000000000000."},
        {ids::base_fillet_radius, "2e9",
         "Please enter a number between 0.000000000000000 and 1000000000.000000000000000."},
        {ids::pressure_angle, "90.5",
         "Please enter a number between 0.000000000000000 and 90.000000000000000."},
        {ids::pressure_angle, "20 deg", "Please enter a number."},
        {ids::profile_shift, "1.6",
         "Please enter a number between -1.000000000000000 and 1.500000000000000."},
        {ids::profile_shift, "-1.01",
         "Please enter a number between -1.000000000000000 and 1.500000000000000."},
        {ids::tip_shortening, "-0.1",
         "Please enter a number between 0.000000000000000 and 1.000000000000000."},
        {ids::tip_shortening, "a little", "Please enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.typed + "\"");
        // The front end keeps its boxes between runs, so without this the exact comparison below
        // would also see those of earlier cases.
        recorded.clear();
        int focus = 0;
        bool open = false;
        // A design file name is supplied so that the missing-name refusal cannot appear in place
        // of the field's own message.
        backend.Type(ids::dsn_file, "out.dsn")
            .Type(c.id, c.typed)
            .Click(ids::accept)
            .Inspect([&](dialog::CDialog& d) {
                focus = d.GetFocus();
                open = d.IsOpen();
            });
        // Closes the dialog that the failed Accept left open, so that run() returns and the next
        // case starts with a new one.
        backend.Escape();
        EXPECT_EQ(run(), gear::dialog_cancelled);
        EXPECT_EQ(box_texts(), std::vector<std::string>{c.message});
        // Messages from the field checks carry the application's name as caption, whereas refusals
        // made by Accept itself, such as the missing file name, carry "Error".
        EXPECT_EQ(recorded.boxes().at(0).caption, "cogmaker.dll");
        EXPECT_EQ(focus, c.id);
        EXPECT_TRUE(open);
        // The typed design file name has not reached the record, because a failed field check ends
        // Accept before the names are copied.
        EXPECT_STREQ(GearParameters.dsn_file, "");
    }
}

// The three bad values are typed in the reverse of the order in which they are checked. Only the
// layer's message appears, so the order comes from the dialog and not from the typing.
TEST_F(GearDialog, TheChecksRunInTheirOrderAndStopAtTheFirstFailure) {
    // The layer comes before the number of teeth, which comes before the pressure angle.
    backend.Type(ids::dsn_file, "out.dsn")
        .Type(ids::pressure_angle, "95")
        .Type(ids::num_teeth, "0")
        .Type(ids::layer, "300")
        .Enter()
        .Escape();
    run();
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Please enter an integer between 0 and 255."});
}

TEST_F(GearDialog, AcceptCopiesTheValuesSavesTheDataFileAndCloses) {
    // Answers the prompt that the Save button will open. Prompt answers are queued separately from
    // the button presses, and before the run.
    recorded.script_prompt("mygear.gr");
    // The spaces round the number are deliberate: they are ignored, and 36 reaches the record.
    backend.Type(ids::num_teeth, " 36 ")
        .Type(ids::diametral_pitch, "4")
        .Type(ids::fillet_radius, "0.0625")
        .Type(ids::base_fillet_radius, "0.03")
        .Type(ids::backlash, "0.002")
        .Type(ids::pressure_angle, "14.5")
        .Type(ids::layer, "7")
        .Choose(ids::color, 4)
        .Click(ids::shaved)
        .Type(ids::dsn_file, "out.dsn")
        .Click(ids::save)
        .Inspect([](dialog::CDialog& d) {
            // Save puts the chosen name in the field and leaves the record alone. The name goes
            // into the record, and the file onto the disk, at the later Accept.
            EXPECT_EQ(d.GetDlgItemText(ids::data_file), "mygear.gr");
            EXPECT_STREQ(GearParameters.data_file, "");  // Save changes only the dialog
        })
        .Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(GearParameters.num_teeth, 36);
    EXPECT_EQ(GearParameters.diametral_pitch, 4.0);
    EXPECT_EQ(GearParameters.fillet_radius, 0.0625);
    EXPECT_EQ(GearParameters.base_fillet_radius, 0.03);
    EXPECT_EQ(GearParameters.backlash, 0.002);
    EXPECT_EQ(GearParameters.pressure_angle, 14.5);
    EXPECT_EQ(GearParameters.layer, 7);
    EXPECT_EQ(GearParameters.color, 4);
    // The box starts checked, so the single click above clears it.
    EXPECT_EQ(GearParameters.shaved, 0);
    EXPECT_EQ(GearParameters.whole_gear, 1);
    EXPECT_STREQ(GearParameters.dsn_file, "out.dsn");
    EXPECT_STREQ(GearParameters.data_file, "mygear.gr");
    // Accept enables the host window once, just as the ways of cancelling do.
    EXPECT_EQ(count(Kind::enable), 1);
    // The whole file is compared. A flag that is on is written as its bare name, as with
    // Whole_gear, and one that is off with a 0, as with Shaved. The added inputs are at their
    // defaults here and leave no lines at all.
    EXPECT_EQ(test_support::read_text(dir.path() / "mygear.gr"),
              "Color             \t4\n"
              "Layer             \t7\n"
              "Num_teeth         \t36\n"
              "Diametral_pitch   \t4.000000\n"
              "Fillet_radius     \t0.062500\n"
              "Base_fillet_radius\t0.030000\n"
              "Backlash          \t0.002000\n"
              "Pressure_angle        14.500000\n"
              "Shaved 0\n"
              "Whole_gear\n");
}

// Covers the added inputs all the way round: defaults shown, values accepted, lines written, and
// the values shown again by a second dialog.
TEST_F(GearDialog, TheAddedInputsShowTheirDefaultsAndAcceptSavesThemAfterTheTenLines) {
    backend
        .Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(ids::profile_shift), "0.0");
            EXPECT_EQ(d.GetDlgItemText(ids::tip_shortening), "0.0");
            EXPECT_EQ(d.Item(ids::generated_root).GetCheck(), 0);
            EXPECT_EQ(d.Item(ids::part_kind).GetCurSel(), 0);
        })
        .Type(ids::dsn_file, "shifted.dsn")
        .Type(ids::profile_shift, "0.3")
        .Type(ids::tip_shortening, "0.05")
        .Click(ids::generated_root)
        .Choose(ids::part_kind, 2)
        .Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(gear::AddedInputs.profile_shift, 0.3);
    EXPECT_EQ(gear::AddedInputs.tip_shortening, 0.05);
    EXPECT_EQ(gear::AddedInputs.generated_root, 1);
    EXPECT_EQ(gear::AddedInputs.part_kind, gear::PartKind::rack);
    // No data file was named, so its name comes from the design file with the extension changed:
    // shifted.dsn gives shifted.gr.
    const std::string text = test_support::read_text(dir.path() / "shifted.gr");
    // Takes everything from the last of the ten lines to the end of the file, so an extra or
    // misplaced line after "Rack" would fail too. If Whole_gear were absent, find would give npos
    // and substr would throw.
    EXPECT_EQ(text.substr(text.find("Whole_gear\n")),
              "Whole_gear\n"
              "Profile_shift     \t0.300000\n"
              "Generated_root\n"
              "Tip_shortening    \t0.050000\n"
              "Rack\n");

    // The next dialog shows them as the record holds them.
    backend
        .Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(ids::profile_shift), "0.3");
            EXPECT_EQ(d.Item(ids::generated_root).GetCheck(), 1);
            EXPECT_EQ(d.Item(ids::part_kind).GetCurSel(), 2);
        })
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
}

// A pitch of 0 passes the field checks and is stopped later, when Accept is already copying
// values. The copy is therefore partial: the teeth and the profile shift come before the pitch
// check, the pressure angle after it.
TEST_F(GearDialog, ARefusedPitchLeavesThePressureAngleAndTakesTheOtherValues) {
    backend.Type(ids::dsn_file, "out.dsn")
        .Type(ids::diametral_pitch, "0")
        .Type(ids::pressure_angle, "25")
        .Type(ids::num_teeth, "40")
        .Type(ids::profile_shift, "0.5")
        .Enter()
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Diametral pitch of the gear is not given."});
    EXPECT_EQ(GearParameters.num_teeth, 40);
    // The refused pitch itself is kept, so the next dialog would start with it.
    EXPECT_EQ(GearParameters.diametral_pitch, 0.0);
    // The typed 25 is a valid angle but is not copied, because Accept stops at the pitch first.
    EXPECT_EQ(GearParameters.pressure_angle, 20.0);
    EXPECT_EQ(gear::AddedInputs.profile_shift, 0.5);
}

TEST_F(GearDialog, WithOnlyADesignFileNameTheDataFileIsNamedAfterIt) {
    backend.Type(ids::dsn_file, "wheel.dsn").Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    EXPECT_TRUE(test_support::fs::exists(dir.path() / "wheel.gr"));
    // The derived name wheel.gr is used for writing but not stored, so the record still says that
    // no data file was chosen.
    EXPECT_STREQ(GearParameters.data_file, "");
    EXPECT_STREQ(GearParameters.dsn_file, "wheel.dsn");
}

TEST_F(GearDialog, WithOnlyADataFileNameTheDataFileIsWrittenUnderIt) {
    recorded.script_prompt("only.gr");
    backend.Click(ids::save).Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    EXPECT_TRUE(test_support::fs::exists(dir.path() / "only.gr"));
    EXPECT_STREQ(GearParameters.data_file, "only.gr");
    // In the same way, a design name is not filled into the record when only the data file was
    // named.
    EXPECT_STREQ(GearParameters.dsn_file, "");
}

TEST_F(GearDialog, AnUnwritableDataFileIsReportedAndAcceptGoesOn) {
    // The first file Accept opens is the data file, so that is the open made to fail.
    host::faults::fail_nth_open(1);
    backend.Type(ids::dsn_file, "wheel.dsn").Enter();
    // The failed save is reported in a box but does not undo Accept: the dialog closes as accepted
    // and the design file name is in the record.
    EXPECT_EQ(run(), gear::dialog_accepted);
    ASSERT_EQ(recorded.boxes().size(), 1u);
    EXPECT_EQ(recorded.boxes()[0].caption, "File Open Error");
    EXPECT_STREQ(GearParameters.dsn_file, "wheel.dsn");
}

// Three pitches are tried against the lower limit: 0 and -3 are refused with different messages,
// and 1e-8, equal to the limit, is let through.
TEST_F(GearDialog, APitchBelowTheToleranceStopsAcceptAfterTheFirstCopies) {
    backend.Type(ids::dsn_file, "out.dsn")
        .Type(ids::diametral_pitch, "0")
        .Type(ids::num_teeth, "33")
        .Type(ids::pressure_angle, "25")
        .Enter()
        .Inspect([](dialog::CDialog& d) { EXPECT_TRUE(d.IsOpen()); })
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Diametral pitch of the gear is not given."});
    EXPECT_EQ(recorded.boxes()[0].caption, "Error");
    // The values before the pitch check stay in the record; the angle and names were not copied.
    EXPECT_EQ(GearParameters.diametral_pitch, 0.0);
    EXPECT_EQ(GearParameters.num_teeth, 33);
    EXPECT_EQ(GearParameters.pressure_angle, 20.0);
    EXPECT_STREQ(GearParameters.dsn_file, "");
    EXPECT_EQ(count(Kind::enable), 1);  // from Cancel
    // The pitch check comes before the data file is written, so a refused Accept leaves no file
    // behind.
    EXPECT_FALSE(test_support::fs::exists(dir.path() / "out.gr"));

    // The next dialog starts from what the refused Accept left.
    backend.Inspect([](dialog::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(ids::num_teeth), "33");
        // The pitch text shows no zero after the point: 2 appears as "2." and 0 as "0.e+000",
        // while the angle below reads "20.0".
        EXPECT_EQ(d.GetDlgItemText(ids::diametral_pitch), "0.e+000");
        EXPECT_EQ(d.GetDlgItemText(ids::pressure_angle), "20.0");
    });
    run();

    // A negative pitch is stopped the same way, and told as given; one equal to the tolerance
    // passes.
    recorded.clear();
    // The minus sign passes the field check, which sets no lower limit for the pitch, so the
    // message comes from Accept and can quote the value.
    backend.Type(ids::dsn_file, "out.dsn").Type(ids::diametral_pitch, "-3").Enter().Escape();
    run();
    EXPECT_EQ(box_texts(),
              std::vector<std::string>{"Diametral pitch is -3. It must be at least 0.00000001."});
    // 1e-8 is the 0.00000001 named in the message; the check refuses only values below it.
    backend.Type(ids::dsn_file, "out.dsn").Type(ids::diametral_pitch, "1e-8").Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
}

TEST_F(GearDialog, AColourOutsideTheListIsAcceptedAsMinusOne) {
    // The list has 16 entries, 0 to 15, so 20 matches none of them and the dialog opens with
    // nothing selected.
    GearParameters.color = 20;
    backend.Inspect([](dialog::CDialog& d) { EXPECT_EQ(d.Item(ids::color).GetCurSel(), -1); })
        .Type(ids::dsn_file, "odd.dsn")
        .Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    // Accept copies the selection index as it is, so "nothing selected" replaces the 20 with -1 in
    // both the record and the file.
    EXPECT_EQ(GearParameters.color, -1);
    // The first line is 22 characters long: the name padded to 18, a tab, "-1" and the newline.
    EXPECT_EQ(test_support::read_text(dir.path() / "odd.gr").substr(0, 22),
              "Color             \t-1\n");
}

TEST_F(GearDialog, OpenShowsTheRecordAsTheFileLeftIt) {
    // The file holds one value, with its name in capitals and a single space after it. This shows
    // that names are matched without regard to case and that values the file leaves out stay as
    // the record has them.
    test_support::write_text(dir.path() / "teeth.gr", "NUM_TEETH 42\n");
    // Gives the record a design name different from the one Browse will return, so that the checks
    // can tell which of them the field shows after Open.
    gear::copy_file_name(GearParameters.dsn_file, "record.dsn");
    // Prompt answers are used in the order they were queued: the first goes to Browse, the second
    // to Open.
    recorded.script_prompt("browsed.dsn");
    recorded.script_prompt("teeth.gr");
    backend.Type(ids::diametral_pitch, "8")
        .Type(ids::num_teeth, "99")
        .Click(ids::browse)
        .Inspect(
            [](dialog::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(ids::dsn_file), "browsed.dsn"); })
        .Click(ids::open)
        .Inspect([](dialog::CDialog& d) {
            // Open reads the file into the record and then refreshes every field from it. The
            // typed 99 and 8 and the browsed name are lost, and the fields show 42 from the file
            // and the record's own values for the rest.
            EXPECT_EQ(d.GetDlgItemText(ids::num_teeth), "42");
            EXPECT_EQ(d.GetDlgItemText(ids::diametral_pitch), "2.");  // the record's, not typed
            EXPECT_EQ(d.GetDlgItemText(ids::dsn_file), "record.dsn");
            EXPECT_EQ(d.GetDlgItemText(ids::data_file), "teeth.gr");
        })
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    // Unlike Save, Open changes the record at once, so its effect remains after the dialog is
    // cancelled.
    EXPECT_STREQ(GearParameters.data_file, "teeth.gr");
    EXPECT_EQ(GearParameters.num_teeth, 42);
}

// When the file cannot be read, its name still goes into the field and the record, but the other
// fields are not refreshed, so the typed 99 survives. No box is shown.
TEST_F(GearDialog, OpenOfAnUnreadableFileOnlyNamesIt) {
    recorded.script_prompt("missing.gr");
    backend.Type(ids::num_teeth, "99")
        .Click(ids::open)
        .Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(ids::data_file), "missing.gr");
            EXPECT_EQ(d.GetDlgItemText(ids::num_teeth), "99");
        })
        .Escape();
    run();
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_STREQ(GearParameters.data_file, "missing.gr");
}

// A name that does not fit the module's name buffers is refused in full from wherever it comes,
// never cut: the field keeps what it held, the dialog stays open, and nothing is written.
TEST_F(GearDialog, NamesThatDoNotFitAreRefusedNotCut) {
    // The typed text alone would fit at 97 characters. It is the extension added to a name without
    // one that takes it past 99, so the length has to be checked after the extension is added.
    const std::string typed = std::string(97, 't');              // + ".dsn": 101 characters
    const std::string browsed = std::string(116, 'b') + ".dsn";  // 120 characters
    const std::string saved = std::string(117, 's') + ".gr";     // 120 characters
    // The length is passed in rather than taken from the name, so the expected counts of 101 and
    // 120 are stated independently.
    const auto refusal = [](const std::string& name, std::size_t length) {
        return "The file name \"" + name + "\" has " + std::to_string(length) +
               " characters, more than the 99 a file name may have.";
    };
    recorded.script_prompt(browsed);
    recorded.script_prompt(saved);
    backend.Type(ids::dsn_file, typed)
        .Enter()
        .Inspect([](dialog::CDialog& d) { EXPECT_TRUE(d.IsOpen()); })
        .Click(ids::browse)
        .Click(ids::save)
        .Inspect([&](dialog::CDialog& d) {
            // The field keeps the text as typed, without the extension that the message shows.
            EXPECT_EQ(d.GetDlgItemText(ids::dsn_file), typed);
            EXPECT_EQ(d.GetDlgItemText(ids::data_file), "");
        })
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    EXPECT_EQ(box_texts(), (std::vector<std::string>{refusal(typed + ".dsn", 101),
                                                     refusal(browsed, 120), refusal(saved, 120)}));
    EXPECT_TRUE(test_support::fs::is_empty(dir.path()));
}

// Saved first, the data file would be replaced at once by the design file of the same name:
// Accept refuses, naming both, and writes nothing.
TEST_F(GearDialog, ADesignFileThatIsTheDataFileIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        const char* data_file;  // the Data File field, as Open or Save fills it
        std::string dsn_file;   // typed into DSN File
        std::string box;
    };
    // Each name is quoted as the user gave it or as it was derived, not as a resolved path, so two
    // spellings of one file can both appear in the message.
    const auto refusal = [](const std::string& design, const std::string& data) {
        return "The design file \"" + design + "\" is the same file as the data file \"" + data +
               "\"; nothing is written. Choose another name for the design file.";
    };
    // Comparing the texts of the names would not be enough: a full path and a symbolic link both
    // lead to g2.gr. Two cases leave one name empty, so that the name derived from the other
    // clashes with it, and the last uses a file that does not exist yet, which cannot be
    // recognised by looking it up on disk.
    const Case cases[] = {
        {"the same name", "g2.gr", "g2.gr", refusal("g2.gr", "g2.gr")},
        {"another spelling", "g2.gr", (dir.path() / "g2.gr").string(),
         refusal((dir.path() / "g2.gr").string(), "g2.gr")},
        {"a link to the data file", "g2.gr", "link.dsn", refusal("link.dsn", "g2.gr")},
        {"a data file named .dsn, no design file", "x.dsn", "", refusal("x.dsn", "x.dsn")},
        {"a design file named .gr, no data file", "", "y.gr", refusal("y.gr", "y.gr")},
        {"a data file not yet there", "new.gr", "new.gr", refusal("new.gr", "new.gr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder, so that each case starts from the same three entries whatever the
        // one before it left.
        for (const auto& item : test_support::fs::directory_iterator(dir.path()))
            test_support::fs::remove_all(item.path());
        // The two files hold different numbers, 31 and 32, so writing to either one, or copying
        // one over the other, would show in the checks below.
        test_support::write_text(dir.path() / "g2.gr", "Num_teeth 31\n");
        test_support::write_text(dir.path() / "x.dsn", "Num_teeth 32\n");
        // The target is relative and is resolved from the folder holding the link, so it leads to
        // the g2.gr written just above.
        test_support::fs::create_symlink("g2.gr", dir.path() / "link.dsn");
        recorded.clear();
        // The name goes in through the record, from which a new dialog fills its fields, because
        // the Data File field takes no typing.
        gear::copy_file_name(GearParameters.data_file, c.data_file);
        // A new backend has an empty script, so nothing queued for an earlier case can reach this
        // one.
        backend = dialog::HeadlessBackend();
        backend.Type(ids::dsn_file, c.dsn_file)
            .Enter()
            .Inspect([](dialog::CDialog& d) { EXPECT_TRUE(d.IsOpen()); })
            .Escape();
        EXPECT_EQ(run(), gear::dialog_cancelled);
        EXPECT_EQ(box_texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(test_support::read_text(dir.path() / "g2.gr"), "Num_teeth 31\n");
        EXPECT_EQ(test_support::read_text(dir.path() / "x.dsn"), "Num_teeth 32\n");
        EXPECT_FALSE(test_support::fs::exists(dir.path() / "new.gr"));
        EXPECT_FALSE(test_support::fs::exists(dir.path() / "y.gr"));
    }
    // Apart, both are written.
    recorded.clear();
    gear::copy_file_name(GearParameters.data_file, "g2.gr");
    backend = dialog::HeadlessBackend();
    // "g2" has no extension and becomes g2.dsn, a different file from g2.gr, so Accept goes
    // through.
    backend.Type(ids::dsn_file, "g2").Enter();
    EXPECT_EQ(run(), gear::dialog_accepted);
    EXPECT_TRUE(recorded.boxes().empty());
}

// No prompt answers are queued, so each of the three prompts comes back without a name.
TEST_F(GearDialog, DismissedPromptsChangeNothing) {
    backend.Click(ids::open)
        .Click(ids::save)
        .Click(ids::browse)
        .Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(ids::data_file), "");
            EXPECT_EQ(d.GetDlgItemText(ids::dsn_file), "");
        })
        .Escape();
    run();
    // Proves that the three prompts really were opened; otherwise the unchanged fields would show
    // nothing.
    EXPECT_EQ(count(Kind::prompt), 3);
    EXPECT_STREQ(GearParameters.data_file, "");
}

// Keeps what each file prompt asked for.
class PromptSpy : public host::RecordingFrontEnd {
  public:
    // The request is stored before it is passed on, and the base class still records the event and
    // gives the scripted answer, so the dialog behaves as it does in the other tests.
    std::optional<std::string> prompt_file(const host::FilePrompt& prompt) override {
        asked.push_back(prompt);
        return RecordingFrontEnd::prompt_file(prompt);
    }
    std::vector<host::FilePrompt> asked;
};

TEST_F(GearDialog, PromptsAskForGearDataOrDesignFilesAlongDsnPath) {
    PromptSpy spy;
    // Puts the spy in place of the fixture's front end for this test. It is declared after the spy
    // and is therefore destroyed before it, so the spy is never left installed once it is gone.
    host::ScopedFrontEnd scope(spy);
    backend.Click(ids::open).Click(ids::save).Click(ids::browse).Escape();
    run();
    ASSERT_EQ(spy.asked.size(), 3u);
    const std::vector<std::string> gear_files = {"Gear Data files", "*.gr"};
    const std::vector<std::string> dsn_files = {"DSN files", "*.dsn"};
    EXPECT_EQ(spy.asked[0].filter, gear_files);
    EXPECT_EQ(spy.asked[0].mode, 1);
    EXPECT_EQ(spy.asked[1].filter, gear_files);
    // Save and Browse ask with the same mode, and Open with a different one. Browse differs from
    // Save only in its filter.
    EXPECT_EQ(spy.asked[1].mode, 2);
    EXPECT_EQ(spy.asked[2].filter, dsn_files);
    EXPECT_EQ(spy.asked[2].mode, 2);
    for (const host::FilePrompt& p : spy.asked) EXPECT_EQ(p.path_key, "DSNPath");
}

// Help is a second modal dialog run by the same backend, so queued actions go to whichever dialog
// is on top. The first Escape closes Help, and the next Inspect sees the gear dialog again with
// its typed text.
TEST_F(GearDialog, HelpOpensOverTheDialogAndLeavesItsFieldsAsTheyWere) {
    backend.Type(ids::num_teeth, "77")
        .Click(ids::help)
        .Inspect([](dialog::CDialog& d) { EXPECT_EQ(d.Template().id, 144); })
        .Escape()
        .Inspect([](dialog::CDialog& d) {
            EXPECT_EQ(d.Template().id, 143);
            EXPECT_EQ(d.GetDlgItemText(ids::num_teeth), "77");
        })
        .Click(ids::help)
        .Enter()
        .Escape();
    EXPECT_EQ(run(), gear::dialog_cancelled);
    // Titles are listed as the dialogs open. Returning to the gear dialog does not list it again.
    EXPECT_EQ(backend.Shown(), (std::vector<std::string>{"Construct a Gear dsn file",
                                                         "Help on Cogmaker", "Help on Cogmaker"}));
    // The script closed every dialog itself; none ended merely because the actions had run out.
    EXPECT_FALSE(backend.RanOut());
}

TEST_F(GearDialog, CancelEscapeAndTheCloseBoxLeaveTheRecordAndEnableTheHostWindow) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        // Without this the enable events would add up over the three passes and the count of 1
        // would hold only for the first.
        recorded.clear();
        backend.Type(ids::num_teeth, "50").Type(ids::dsn_file, "x.dsn");
        if (how == 0) backend.Click(ids::cancel);
        if (how == 1) backend.Escape();
        if (how == 2) backend.CloseBox();
        EXPECT_EQ(run(), gear::dialog_cancelled);
        EXPECT_EQ(count(Kind::enable), 1);
        EXPECT_EQ(GearParameters.num_teeth, 20);
        EXPECT_STREQ(GearParameters.dsn_file, "");
    }
}

// A disabled edit field is given the dialog's light grey, behind its text as well, while an
// ordinary edit field stays white and sets no text background of its own.
TEST_F(GearDialog, TheDataFileFieldIsPaintedLikeTheDialogRoundIt) {
    backend.Inspect([](dialog::CDialog& d) {
        const dialog::ControlColours data = d.ControlColoursOf(d.GetDlgItem(ids::data_file));
        EXPECT_EQ(data.brush, dialog::light_grey);
        EXPECT_EQ(data.text_background, dialog::light_grey);
        const dialog::ControlColours other = d.ControlColoursOf(d.GetDlgItem(ids::dsn_file));
        EXPECT_EQ(other.brush, dialog::white);
        EXPECT_FALSE(other.text_background.has_value());
        // The application's colours: light grey with black text.
        EXPECT_EQ(d.ControlColoursOf(nullptr).brush, dialog::light_grey);
        // Labels have no id to look up, so this one is reached by position: index 17 is the first
        // row after the Cancel button, the "Data File" label.
        EXPECT_EQ(d.ControlColoursOf(&d.Controls().at(17)).text, dialog::black);  // a label
    });
    run();
}

TEST_F(GearDialog, WithoutADisplayTheRunEndsAsCancelWithAClearMessage) {
    // Calls the module's own entry instead of run(), so the headless backend is not handed in and
    // the lack of a display is met.
    EXPECT_EQ(gear::run_gear_dialog(nullptr), gear::dialog_cancelled);
    ASSERT_EQ(recorded.boxes().size(), 1u);
    EXPECT_EQ(recorded.boxes()[0].caption, "Error");
    // Only the key phrases are checked, which leaves the rest of the wording free to change.
    EXPECT_NE(recorded.boxes()[0].text.find("needs a graphical display"), std::string::npos);
    EXPECT_NE(recorded.boxes()[0].text.find("option text"), std::string::npos);
    // Cancelling an open dialog enables the host window; here no dialog was opened, so there is no
    // such event.
    EXPECT_EQ(count(Kind::enable), 0);
}

// Runs without the fixture, so whatever it checks must already hold after the_app() alone.
TEST(CogmakerApp, NamesTheModuleAndPaintsItsDialogsLightGrey) {
    gear::CogmakerApp& app = gear::the_app();
    EXPECT_EQ(app.Name(), "cogmaker.dll");
    // Compares addresses: the current application has to be this very object, not merely one with
    // the same name.
    EXPECT_EQ(dialog::current_app(), &app);
    EXPECT_EQ(dialog::dialog_colours().background, (dialog::Colour{192, 192, 192}));
    EXPECT_EQ(dialog::dialog_colours().text, (dialog::Colour{0, 0, 0}));
}

}  // namespace
