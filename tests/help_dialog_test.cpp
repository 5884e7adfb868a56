// The help dialog: its template with the exact label texts, and how it closes.
#include <gtest/gtest.h>

#include <string>

#include "dialog/headless.hpp"
#include "module/help_dialog.hpp"

namespace {

using dialog::ControlKind;

// Padding inside the label texts is written as a count, since a run of 38 spaces in a literal
// could not be checked by eye.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(HelpDialogTemplate, FrameAndAcceptButton) {
    const dialog::DialogTemplate& t = gear::help_dialog_template();
    EXPECT_EQ(t.id, 144);
    EXPECT_EQ(t.title, "Help on Cogmaker");
    EXPECT_EQ(t.rect, (dialog::Rect{50, 50, 234, 273}));
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.font_points, 8);
    EXPECT_TRUE(t.title_bar && t.system_menu && t.modal_frame);
    // One button plus the fourteen labels tested below. The check is fatal so that the lines after
    // it do not index into a list of the wrong size.
    ASSERT_EQ(t.controls.size(), 15u);
    const dialog::ControlTemplate& accept = t.controls[0];
    // The same id drives the closing test below, where Click(1) presses this button and DoModal
    // returns 1.
    EXPECT_EQ(accept.id, 1);
    EXPECT_EQ(accept.kind, ControlKind::default_push_button);
    EXPECT_EQ(accept.text, "&Accept");
    EXPECT_EQ(accept.rect, (dialog::Rect{195, 253, 35, 15}));
}

TEST(HelpDialogTemplate, FourteenLabelsWithTheirExactTexts) {
    struct Label {
        dialog::Rect rect;
        std::string text;
    };
    // The rows stand in the order of the template's controls, not from top to bottom of the
    // dialog: the third label has y 59 and the fourth y 38. Sorting them by position would break
    // the comparison by index.
    const Label labels[] = {
        {{22, 12, 178, 8}, "Generate KELDRA Design file with given gear data."},
        {{5, 25, 30, 8}, "Fields:"},
        {{5, 59, 105, 8}, "DSN File: Output dsnfile. "},
        {{5, 38, 230, 16},
         "Data File: Read and save gear data in this file. Default extension is \n" + blanks(16) +
             "*.gr in the DSNPATH."},
        {{5, 85, 184, 8}, "Diametral Pitch: Number of teeth per unit diameter."},
        {{5, 72, 192, 8}, "No. of Teeth: Number of teeth on the gear."},
        {{5, 119, 228, 8}, "Base Fillet radius: Radius of the fillet at the base of the tooth."},
        {{5, 160, 228, 16},
         "Backlash: Amount by which a tooth space exceeds the tooth" + blanks(29) +
             "thickness at pitch diameter."},
        {{5, 98, 228, 16},
         "Fillet radius: Radius of the fillet between the top and the flank of the" + blanks(21) +
             "tooth. It must be less than half the Top Width."},
        {{5, 183, 225, 10}, "Layer: The layer number for the drawing in the dsn file."},
        {{5, 198, 225, 10}, "Color: The color for the drawing in the dsn file."},
        {{5, 213, 145, 10}, "Shaved teeth: For a closer tolerance gear."},
        {{5, 228, 225, 20},
         "Make whole gear: The dsn file will have the entire gear profile" + blanks(38) +
             "instead of just one tooth."},
        {{5, 135, 225, 15},
         "Pressure Angle: Direction of the resultant force between the mating" + blanks(27) +
             "teeth."},
    };
    const auto& controls = gear::help_dialog_template().controls;
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        SCOPED_TRACE(labels[i].text);
        // Control 0 is the Accept button, so label i is control i + 1; the last row, i = 13, is
        // control 14. A missing control makes at() throw, which fails the test.
        const dialog::ControlTemplate& c = controls.at(i + 1);
        EXPECT_EQ(c.kind, ControlKind::label);
        EXPECT_EQ(c.id, dialog::no_id);
        EXPECT_FALSE(c.tab_stop);
        EXPECT_EQ(c.rect, labels[i].rect);
        EXPECT_EQ(c.text, labels[i].text);
    }
}

TEST(HelpDialog, AcceptEnterEscapeAndTheCloseBoxEachCloseIt) {
    struct Case {
        const char* how;
        int result;
    };
    // Clicking Accept and pressing Enter must both give 1, while Escape and the close box must
    // both give 2, so a caller can tell the two ways of closing apart.
    const Case cases[] = {{"click", 1}, {"enter", 1}, {"escape", 2}, {"close box", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        dialog::HeadlessBackend backend;
        const std::string how = c.how;
        // The input is given to the backend before DoModal runs, because the call returns after
        // the dialog has closed. One of the four conditions holds for each case.
        if (how == "click") backend.Click(1);
        if (how == "enter") backend.Enter();
        if (how == "escape") backend.Escape();
        if (how == "close box") backend.CloseBox();
        gear::CHelpGearDlg help(nullptr);
        EXPECT_EQ(help.DoModal(backend), c.result);
        // The single input must be enough to end the dialog, and the backend must not have refused
        // it.
        EXPECT_FALSE(backend.RanOut());
        EXPECT_TRUE(backend.Refused().empty());
    }
}

}  // namespace
