// Runs whose files fail under them: each file a run opens is made to fail in turn, and the disk
// fills up part way through the design file and the data file. Every run ends the way it must
// (its messages, its report or its abort), never reports a failed write as a success, never
// leaves a temporary file behind and never truncates or empties a file the user already had.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dialog/headless.hpp"
#include "gear/records.hpp"
#include "module/cogmaker_app.hpp"
#include "module/gear_dialog.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

using host::RecordingFrontEnd;
using Kind = RecordingFrontEnd::Kind;
using test_support::read_bytes;
using test_support::read_text;
using test_support::write_text;

// Enough teeth that no mate cuts into its radial feet, so that a run without faults shows no box.
constexpr const char* small_gear =
    "Color             \t13\n"
    "Layer             \t3\n"
    "Num_teeth         \t18\n"
    "Diametral_pitch   \t4.000000\n"
    "Fillet_radius     \t0.050000\n"
    "Base_fillet_radius\t0.020000\n"
    "Backlash          \t0.000000\n"
    "Pressure_angle        20.000000\n";

constexpr const char* previous_design = "the user's previous design";

// The names in a folder, hidden ones (where temporary files are written) included.
std::set<std::string> listing(const test_support::fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : test_support::fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// How many descriptors the process holds.
int open_descriptors() {
    int count = 0;
    for (const auto& entry : test_support::fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class FaultInjection : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        write_text(dir.file("gear1.gr"), small_gear);
        write_text(dir.file("out.dsn"), previous_design);
    }

    int run(const std::string& option_text = "gear1.gr out.dsn") {
        std::string env = environment();
        std::string options = option_text;
        char* argv[2] = {env.data(), options.data()};
        return gear::cogmaker_entry(argv, &window_);
    }

    int count(Kind kind) const {
        return static_cast<int>(std::count_if(recorded.events.begin(), recorded.events.end(),
                                              [kind](const auto& e) { return e.kind == kind; }));
    }

    // The design file of the run without faults.
    std::vector<std::uint8_t> reference_design() {
        EXPECT_EQ(run(), 1);
        const auto bytes = read_bytes(dir.path() / "out.dsn");
        write_text(dir.file("out.dsn"), previous_design);
        recorded.clear();
        gear::reset_module_state_for_testing();
        return bytes;
    }

    const std::set<std::string> user_files{"gear1.gr", "out.dsn"};
    int window_ = 0;
};

TEST_F(FaultInjection, EachFileOfARunFailingInTurnEndsTheRunAsItMust) {
    const auto reference = reference_design();
    ASSERT_GT(reference.size(), 100u);

    // A run from a data file opens the data file, the design file and gear.cfg, in that order.
    enum class Outcome { unread, failed, aborted, unaffected };
    struct Case {
        int failing_open;
        const char* file;
        Outcome outcome;
    } cases[] = {
        {1, "the data file", Outcome::unread},
        {2, "the design file", Outcome::failed},
        {3, "gear.cfg", Outcome::aborted},
        {4, "nothing (there is no fourth open)", Outcome::unaffected},
    };
    const int descriptors = open_descriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing open: ") + c.file);
        gear::reset_module_state_for_testing();
        write_text(dir.file("out.dsn"), previous_design);
        recorded.clear();
        host::faults::fail_nth_open(c.failing_open);

        EXPECT_EQ(run(), 1);
        host::faults::reset();

        const auto boxes = recorded.boxes();
        const auto reports = recorded.reports();
        const auto lines = recorded.lines();
        switch (c.outcome) {
            case Outcome::unread:
                // Said once, and the run fails before any design file is opened.
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, "Error");
                EXPECT_EQ(boxes[0].text, "Cannot read data file gear1.gr: Permission denied");
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].status, -1);
                EXPECT_EQ(count(Kind::open), 1);
                EXPECT_EQ(read_text(dir.path() / "out.dsn"), previous_design);
                break;
            case Outcome::failed:
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, "File Open Error");
                EXPECT_TRUE(starts_with(boxes[0].text, "Unable to open file \"out.dsn\": "))
                    << boxes[0].text;
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].status, -1);
                EXPECT_EQ(count(Kind::open), 2);  // gear.cfg is not looked for
                EXPECT_EQ(read_text(dir.path() / "out.dsn"), previous_design);
                break;
            case Outcome::aborted:
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(reports.empty());
                ASSERT_GE(lines.size(), 3u);
                EXPECT_EQ(lines[lines.size() - 3], "Unable to open gear.cfg file.  Exiting.");
                EXPECT_EQ(lines[lines.size() - 2], "gear.cfg could not be used: Permission denied");
                EXPECT_EQ(lines.back(), "Translation Aborted");
                EXPECT_EQ(read_text(dir.path() / "out.dsn"), previous_design);
                break;
            case Outcome::unaffected:
                EXPECT_TRUE(boxes.empty());
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].status, 0);
                EXPECT_EQ(count(Kind::open), 3);
                EXPECT_EQ(read_bytes(dir.path() / "out.dsn"), reference);
                break;
        }
        EXPECT_EQ(gear::run_state.dsn_stream, nullptr);
        EXPECT_EQ(listing(dir.path()), user_files);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

TEST_F(FaultInjection, AFullDiskWhileTheDesignFileIsWrittenFailsTheRunAndKeepsThePreviousFile) {
    const auto reference = reference_design();
    const long size = static_cast<long>(reference.size());
    // Nothing at all, inside the header, at the first record, in the middle, one byte short.
    const long budgets[] = {0, 1, 11, 40, size / 2, size - 1};
    for (const long budget : budgets) {
        SCOPED_TRACE("bytes before the disk is full: " + std::to_string(budget));
        gear::reset_module_state_for_testing();
        recorded.clear();
        host::faults::fail_writes_after(budget);

        EXPECT_EQ(run(), 1);
        host::faults::reset();

        const auto reports = recorded.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].status, -1);
        const auto lines = recorded.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Unable to write the design file out.dsn: No space left on device");
        EXPECT_EQ(read_text(dir.path() / "out.dsn"), previous_design);
        EXPECT_EQ(listing(dir.path()), user_files);
    }

    // With room for exactly the file, it is written in full.
    gear::reset_module_state_for_testing();
    recorded.clear();
    host::faults::fail_writes_after(size);
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);
    EXPECT_EQ(read_bytes(dir.path() / "out.dsn"), reference);
}

// The dialog saves the data file on Accept: a save that cannot be opened or written is said in
// a box, the previous data file stays, and Accept goes on.
class DataFileSaveFaults : public FaultInjection {
  protected:
    void SetUp() override {
        FaultInjection::SetUp();
        host::init_host_env(environment(false).c_str());
        gear::set_math_constants();
        gear::the_app();
        write_text(dir.file("wheel.gr"), "the user's previous data file\n");
    }

    int accept() {
        dialog::HeadlessBackend backend;
        backend.Type(gear::ids::dsn_file, "wheel.dsn").Enter();
        gear::CGearDlg dlg(nullptr);
        return dlg.DoModal(backend);
    }
};

TEST_F(DataFileSaveFaults, ASaveThatCannotBeOpenedOrWrittenKeepsThePreviousFile) {
    struct Case {
        const char* what;
        int failing_open;
        long budget;
        const char* caption;
        const char* text;
    } cases[] = {
        {"open fails", 1, -1, "File Open Error", "Error opening wheel.gr: Permission denied\n"},
        {"disk full at once", 0, 0, "Data file error",
         "Error writing wheel.gr: No space left on device\n"},
        {"disk full in the third line", 0, 50, "Data file error",
         "Error writing wheel.gr: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.clear();
        host::faults::fail_nth_open(c.failing_open);
        host::faults::fail_writes_after(c.budget);

        EXPECT_EQ(accept(), gear::dialog_accepted);
        host::faults::reset();

        const auto boxes = recorded.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(read_text(dir.path() / "wheel.gr"), "the user's previous data file\n");
        EXPECT_STREQ(gear::GearParameters.dsn_file, "wheel.dsn");
        std::set<std::string> expected = user_files;
        expected.insert("wheel.gr");
        EXPECT_EQ(listing(dir.path()), expected);
    }
}

}  // namespace
