// The gear dialog's preview: drawn from what the run's stages write for the fields as they stand,
// redrawn when a field changes, telling why when there is no gear, and leaving every record the
// run reads as it was.
#include "module/gear_preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "dialog/headless.hpp"
#include "gear/config/config_scanner.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"
#include "module/gear_dialog.hpp"
#include "support.hpp"
#include "support_gear.hpp"

namespace {

namespace ids = gear::ids;

class GearPreview : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        env_ = environment(true);
        host::init_host_env(env_.c_str());
    }

    // Plays `steps` on the dialog; `look` keeps the picture at that point of the script.
    std::vector<dialog::CPicture> pictures(
        const std::function<void(dialog::HeadlessBackend&, const std::function<void()>&)>& steps) {
        std::vector<dialog::CPicture> seen;
        dialog::HeadlessBackend backend;
        steps(backend,
              [&] { backend.Inspect([&](dialog::CDialog& d) { seen.push_back(d.Picture()); }); });
        backend.Escape();
        gear::CGearDlg dlg(nullptr);
        dlg.DoModal(backend);
        return seen;
    }

    // The widest point of the outline from the gear's centre.
    static double outline_radius(const dialog::CPicture& picture) {
        double largest = 0.0;
        for (const dialog::PicturePath& path : picture.paths) {
            if (path.dashed) continue;
            for (const dialog::PicturePoint& p : path.points)
                largest = std::max(largest, std::hypot(p.x, p.y));
        }
        return largest;
    }

    std::string env_;
    gear::ConfigToken token_{};
};

TEST_F(GearPreview, ShowsTheGearTheRunWritesAndFollowsTheToothCount) {
    const auto seen = pictures([](dialog::HeadlessBackend& b, const std::function<void()>& look) {
        look();
        b.Type(ids::num_teeth, "40");
        look();
    });
    ASSERT_EQ(seen.size(), 2u);
    // 20 teeth of diametral pitch 2: pitch diameter 10, outside diameter 11; the tooth is half
    // the circular pitch thick on the pitch circle (pi / 4), with no backlash.
    ASSERT_FALSE(seen[0].notes.empty());
    EXPECT_EQ(seen[0].notes[0], "Outside dia. 11   Root dia. 8.65   Thickness on pitch circle " +
                                    std::to_string(std::numbers::pi / 4).substr(0, 8));
    // The top land is a chord of the outside circle, between the tip fillets.
    EXPECT_NEAR(outline_radius(seen[0]), 5.5, 0.01);
    // Three circles and the outline: for the whole gear many curves.
    EXPECT_GT(seen[0].paths.size(), 3u + 20u);
    EXPECT_NEAR(outline_radius(seen[1]), 10.5, 0.01);
    EXPECT_EQ(seen[1].notes[0].rfind("Outside dia. 21 ", 0), 0u);
}

TEST_F(GearPreview, FollowsTheToothCountFromAPinionToTheLargestGear) {
    struct Case {
        const char* teeth;
        bool whole;
        // Three circles and the outline's curves, a dozen at most for each tooth drawn.
        std::size_t paths_at_least, paths_at_most;
        const char* note;        // a note after the figures and the circles, or none
        bool generated = false;  // the "Generated root" box ticked
    };
    const char* const foot = "A 12-tooth gear at 20 degrees is cut into by the tips of standard";
    const char* const tooth_only =
        "One tooth is shown: the 65535 teeth of the whole gear are too fine to draw here.";
    const Case cases[] = {
        {"12", true, 3 + 12, 3 + 12 * 12, foot},
        {"12", false, 4, 3 + 12, foot},
        {"120", true, 3 + 120, 3 + 120 * 12, nullptr},
        {"1000", true, 3 + 1000, 3 + 1000 * 12, nullptr},
        {"65535", true, 4, 3 + 12, tooth_only},
        {"65535", false, 4, 3 + 12, nullptr},
        // A generated root has no radial foot to warn of; its undercut is told instead.
        {"12", true, 3 + 12, 3 + 12 * 12, "The 12-tooth gear is undercut: the tips of the cutter",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.teeth) + (c.whole ? " whole" : " one tooth"));
        recorded.clear();
        dialog::CPicture picture;
        dialog::HeadlessBackend backend;
        backend.Type(ids::num_teeth, c.teeth);
        if (!c.whole) backend.Click(ids::whole_gear);
        if (c.generated) backend.Click(ids::generated_root);
        backend.Inspect([&](dialog::CDialog& d) { picture = d.Picture(); }).Escape();
        gear::CGearDlg dlg(nullptr);
        dlg.DoModal(backend);
        ASSERT_GE(picture.notes.size(), 2u);
        EXPECT_EQ(picture.notes[0].rfind("Outside dia. ", 0), 0u);
        EXPECT_GE(picture.paths.size(), c.paths_at_least);
        EXPECT_LE(picture.paths.size(), c.paths_at_most);
        if (c.note == nullptr) {
            EXPECT_EQ(picture.notes.size(), 2u);
        } else {
            ASSERT_EQ(picture.notes.size(), 3u);
            EXPECT_EQ(picture.notes[2].rfind(c.note, 0), 0u) << picture.notes[2];
        }
        // The gear's outside circle, or one tooth close up: the tooth is some two units across.
        const double view_width = picture.view_max.x - picture.view_min.x;
        const double outside = std::atof(c.teeth) / 2.0 + 1.0;
        if (c.whole && c.note != tooth_only)
            EXPECT_NEAR(view_width, outside, 1e-9);
        else
            EXPECT_LT(view_width, 5.0);
        // The run's boxes are kept in the picture: none is shown while the user types.
        EXPECT_TRUE(recorded.boxes().empty());
    }
}

TEST_F(GearPreview, SaysWhyWhenThereIsNoGearWithoutAnyBox) {
    struct Case {
        int id;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {ids::num_teeth, "x", "No. of Teeth: Please enter a positive integer."},
        {ids::pressure_angle, "95",
         "Pressure angle: Please enter a number between 0.000000000000000 and "
         "90.000000000000000."},
        {ids::pressure_angle, "30",
         "Configuration for selected diametral pitch and pressure angle \n"
         "not found in gear.cfg file. Exiting."},
        {ids::diametral_pitch, "0", "Diametral pitch of the gear is not given."},
        {ids::diametral_pitch, "-2.5", "Diametral pitch is -2.5. It must be at least 0.00000001."},
        {ids::profile_shift, "2",
         "Profile shift: Please enter a number between -1.000000000000000 and "
         "1.500000000000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorded.clear();
        int focus_before = 0, focus_after = 0;
        std::vector<std::string> notes;
        dialog::HeadlessBackend backend;
        backend.Type(c.id, c.text)
            .Focus(ids::layer)
            .Inspect([&](dialog::CDialog& d) {
                focus_before = d.GetFocus();
                notes = d.Picture().notes;
                focus_after = d.GetFocus();
            })
            .Escape();
        gear::CGearDlg dlg(nullptr);
        dlg.DoModal(backend);
        EXPECT_EQ(notes, std::vector<std::string>{c.why});
        EXPECT_EQ(focus_after, focus_before);
        EXPECT_TRUE(recorded.boxes().empty());
    }
}

TEST_F(GearPreview, ChangesNoRecordTheRunReads) {
    gear::GearParameters.num_teeth = 24;
    gear::ToothProportions.pitch_radius = 123.0;
    const gear::GearParameterRecord parameters = gear::GearParameters;
    const gear::ToothProportionRecord proportions = gear::ToothProportions;
    // The tooth stages' values and the scanner's cursor, as a run left them.
    gear_support::set_tooth_state(1.0);
    const std::vector<double> tooth = gear_support::tooth_state();
    char scanned[] = "A = 1 / DP";
    gear::set_scan_text(scanned);
    ASSERT_EQ(gear::scan_token(token_, nullptr), 0);
    const int scanned_to = gear::scan_pos;
    std::vector<std::string> notes;
    dialog::HeadlessBackend backend;
    // A base fillet larger than the clearance is corrected in the run; the preview says so.
    backend.Type(ids::base_fillet_radius, "0.5")
        .Type(ids::num_teeth, "30")
        .Inspect([&](dialog::CDialog& d) { notes = d.Picture().notes; })
        .Escape();
    gear::CGearDlg dlg(nullptr);
    dlg.DoModal(backend);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2],
              "Base fillet radius exceeds clearance. Set to clearance at base of the tooth.");
    EXPECT_EQ(std::memcmp(&parameters, &gear::GearParameters, sizeof parameters), 0);
    EXPECT_EQ(std::memcmp(&proportions, &gear::ToothProportions, sizeof proportions), 0);
    EXPECT_EQ(gear_support::tooth_state(), tooth);
    EXPECT_EQ(gear::scan_text, scanned);
    EXPECT_EQ(gear::scan_pos, scanned_to);
    EXPECT_EQ(gear::run_state.dsn_stream, nullptr);
    // Its messages and the opening of gear.cfg stayed inside the preview.
    for (const auto& event : recorded.events)
        EXPECT_EQ(event.kind, host::RecordingFrontEnd::Kind::enable);
}

TEST_F(GearPreview, IsDrawnAgainOnlyWhenAFieldChanged) {
    std::vector<int> revisions;
    dialog::HeadlessBackend backend;
    auto look = [&](dialog::CDialog& d) {
        d.Picture();
        revisions.push_back(d.PictureRevision());
    };
    // The file names are not drawn: typing one, however long, leaves the picture as it is.
    backend.Inspect(look).Inspect(look).Click(ids::whole_gear).Inspect(look);
    backend.Type(ids::dsn_file, std::string(12000, 'n') + ".dsn").Inspect(look);
    backend.Type(ids::data_file, "other.gr").Inspect(look);
    backend.Type(ids::num_teeth, "40").Inspect(look).Escape();
    gear::CGearDlg dlg(nullptr);
    dlg.DoModal(backend);
    EXPECT_EQ(revisions, (std::vector<int>{1, 1, 2, 2, 2, 3}));
}

}  // namespace
