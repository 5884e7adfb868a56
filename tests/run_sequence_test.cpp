// The run sequence as the host sees it: banner, end-of-run report, the abort path, the cancel
// path, and what is left on disk by runs that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gear/data_file.hpp"
#include "gear/records.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

using host::RecordingFrontEnd;
using Kind = RecordingFrontEnd::Kind;
using test_support::read_bytes;
using test_support::read_text;
using test_support::write_text;

constexpr const char* default_gear =
    "Color             \t13\n"
    "Layer             \t0\n"
    "Num_teeth         \t20\n"
    "Diametral_Pitch   \t2.000000\n"
    "Fillet_Radius     \t0.050000\n"
    "Base_Fillet_Radius\t0.050000\n"
    "Backlash          \t0.000000\n"
    "Pressure_Angle    \t20.000000\n"
    "Shaved\n"
    "Whole_Gear\n";

class RunSequence : public test_support::ModuleFixture {
  protected:
    int run(const std::string& option_text, bool with_shipped_data = true) {
        std::string env = environment(with_shipped_data);
        std::string options = option_text;
        char* argv[2] = {env.data(), options.data()};
        return gear::cogmaker_entry(argv, &window_);
    }

    bool has(Kind kind) const {
        return std::any_of(recorded.events.begin(), recorded.events.end(),
                           [kind](const auto& e) { return e.kind == kind; });
    }

    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }

    int window_ = 0;
};

TEST_F(RunSequence, DataFileRunPrintsBannerWritesGearAndReportsSuccess) {
    write_text(dir.file("gear1.gr"), default_gear);

    EXPECT_EQ(run("gear1.gr"), 1);

    std::vector<std::string> notices;
    for (const auto& e : recorded.events)
        if (e.kind == Kind::notice) notices.push_back(e.text);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0],
              "COGMAKER - Generate a DSN File with the specified gear parameters. Version 4.00\n"
              "Involute spur gears with tooth proportions from gear.cfg. ");  // one newline dropped

    // The message window comes before the banner, and the report is the last event.
    ASSERT_FALSE(recorded.events.empty());
    auto window = std::find_if(recorded.events.begin(), recorded.events.end(),
                               [](const auto& e) { return e.kind == Kind::window; });
    auto notice = std::find_if(recorded.events.begin(), recorded.events.end(),
                               [](const auto& e) { return e.kind == Kind::notice; });
    EXPECT_LT(window, notice);
    const auto reports = recorded.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, 0);
    EXPECT_EQ(reports[0].caption, "Gear generation");
    EXPECT_EQ(reports[0].text, "gear1.dsn");  // named after the data file
    EXPECT_EQ(recorded.events.back().kind, Kind::report);

    const auto bytes = read_bytes(dir.path() / "gear1.dsn");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "CMKDSN");
}

TEST_F(RunSequence, MissingGearCfgAbortsWithoutReportAndKeepsThePreviousDesignFile) {
    write_text(dir.file("gear1.gr"), default_gear);
    write_text(dir.file("gear1.dsn"), "previous design");

    EXPECT_EQ(run("gear1.gr", /*with_shipped_data=*/false), 1);

    const auto lines = recorded.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Unable to open gear.cfg file.  Exiting.");
    EXPECT_EQ(lines.back(), "Translation Aborted");
    EXPECT_FALSE(has(Kind::report));
    // The design file was opened before gear.cfg was looked for; an aborted run keeps nothing
    // of it, so the user's previous file is still there.
    EXPECT_EQ(read_text(dir.path() / "gear1.dsn"), "previous design");
    EXPECT_EQ(gear::run_state.dsn_stream, nullptr);
}

TEST_F(RunSequence, EmptyOptionTextWithoutDisplayEndsAsCancelWithoutTrace) {
    EXPECT_EQ(run(""), 1);
    EXPECT_FALSE(has(Kind::window));
    EXPECT_FALSE(has(Kind::report));
    EXPECT_FALSE(has(Kind::open));
}

// A data file the option text names but that cannot be read fails the run: no gear from other
// values is reported as the one asked for, and the design file already there stays as it was.
TEST_F(RunSequence, UnreadableDataFileFailsTheRunAndWritesNothing) {
    std::filesystem::create_directory(dir.path() / "folder.gr");
    write_text(dir.path() / "noext", "NUM_TEETH 30\n");
    const struct {
        const char* options;
        std::string box;
    } cases[] = {
        {"missing.gr out.dsn", "Cannot read data file missing.gr: No such file or directory"},
        // The name looked for is told when the extension made it another.
        {"missing out.dsn",
         "Cannot read data file missing (looked for missing.gr): No such file or directory"},
        {"noext out.dsn",
         "Cannot read data file noext (looked for noext.gr): No such file or directory"},
        // What was passed over along DSNPath is named with its folder.
        {"folder.gr out.dsn", "Cannot read data file folder.gr: " +
                                  (dir.path() / "folder.gr").string() + ": Is a directory"},
        {"missing.gr out.dsn -D", "Cannot read data file missing.gr: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        gear::reset_module_state_for_testing();
        write_text(dir.path() / "out.dsn", "previous design");
        recorded.clear();
        EXPECT_EQ(run(c.options), 1);
        const auto boxes = recorded.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "Error");
        const auto reports = recorded.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].status, -1);
        EXPECT_EQ(read_text(dir.path() / "out.dsn"), "previous design");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  3);  // out.dsn, folder.gr and noext: no temporary file
    }
}

TEST_F(RunSequence, FailedConfigurationReportsFailureAndLeavesNoDesignFile) {
    // A gear.cfg without any definition for this gear fails the configuration step.
    write_text(dir.file("gear.cfg"), "; nothing here\n");
    write_text(dir.file("gear1.gr"), default_gear);

    EXPECT_EQ(run("gear1.gr", /*with_shipped_data=*/false), 1);

    const auto reports = recorded.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, -1);
    EXPECT_FALSE(test_support::fs::exists(dir.path() / "gear1.dsn"));
}

TEST_F(RunSequence, DesignFileThatCannotBeOpenedReportsFailure) {
    write_text(dir.file("gear1.gr"), default_gear);

    EXPECT_EQ(run("gear1.gr no-such-folder/out.dsn"), 1);

    const auto reports = recorded.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, -1);
    EXPECT_FALSE(recorded.boxes().empty());  // the host said why
}

TEST_F(RunSequence, WriteErrorOnTheDesignFileIsAFailureAndKeepsThePreviousFile) {
    write_text(dir.file("gear1.gr"), default_gear);
    write_text(dir.file("gear1.dsn"), "previous design");
    host::faults::fail_writes_after(100);  // the disk fills up after 100 bytes

    EXPECT_EQ(run("gear1.gr"), 1);

    const auto reports = recorded.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, -1);
    EXPECT_EQ(read_text(dir.path() / "gear1.dsn"), "previous design");
}

TEST_F(RunSequence, ValuesOfOneCallAreTheStartOfTheNext) {
    std::string gear = default_gear;
    gear.replace(gear.find("\t20\n"), 4, "\t12\n");
    write_text(dir.file("twelve.gr"), gear);
    run("twelve.gr a.dsn");
    ASSERT_EQ(gear::GearParameters.num_teeth, 12);

    // The second call names only the design file: data_file still names twelve.gr, which is
    // read again before the run.
    test_support::fs::remove(dir.path() / "twelve.gr");
    recorded.clear();
    run("-D");  // the dialog is asked for; without a display it ends the run as Cancel
    // Not named by this option text, it only fills the dialog: said, and the dialog still opens.
    EXPECT_EQ(recorded.boxes().front().text,
              "Cannot read data file twelve.gr: No such file or directory");
    EXPECT_EQ(gear::GearParameters.num_teeth, 12);
    EXPECT_STREQ(gear::GearParameters.dsn_file, "a.dsn");
}

// The preview's pass goes through the run's own stages: for the values a run read from its data
// file it writes the run's design file byte for byte, and its messages are the run's less the
// banner and the report.
TEST_F(RunSequence, ThePreviewsPassWritesTheRunsDesignFile) {
    struct Case {
        const char* name;
        const char* from;  // a line of the default gear, and what it becomes
        const char* to;
        std::size_t boxes;  // the run's, its "Info" boxes
    } cases[] = {
        {"the default gear", "Shaved\n", "Shaved\n", 0},
        {"one tooth on a layer", "Whole_Gear\n", "Whole_Gear 0\nLayer 5\n", 0},
        {"a base fillet the run lowers", "Base_Fillet_Radius\t0.050000", "Base_Fillet_Radius 0.5",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gear::reset_module_state_for_testing();
        std::string text = default_gear;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        write_text(dir.file("gear.gr"), text);
        // The values as the data file gives them, before the run corrects any.
        std::string env = environment();
        host::init_host_env(env.c_str());
        gear::copy_file_name(gear::GearParameters.data_file, "gear.gr");
        ASSERT_EQ(gear::read_gear_data_file(), 0);
        const gear::GearParameterRecord values = gear::GearParameters;
        const gear::AddedInputRecord added = gear::AddedInputs;

        recorded.clear();
        run("gear.gr gear.dsn");
        ASSERT_EQ(recorded.reports().at(0).status, 0);
        const std::vector<std::string> run_boxes = box_texts();
        EXPECT_EQ(run_boxes.size(), c.boxes);
        const std::vector<std::uint8_t> written = read_bytes(dir.path() / "gear.dsn");

        recorded.clear();
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* memory = open_memstream(&data, &size);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(gear::run_pipeline(gear::RunPass::of_preview(values, added, memory)), 0);
        std::fclose(memory);
        const std::vector<std::uint8_t> previewed(data, data + size);
        std::free(data);
        EXPECT_TRUE(previewed == written);
        EXPECT_EQ(box_texts(), run_boxes);
        EXPECT_TRUE(recorded.reports().empty());
        EXPECT_FALSE(has(Kind::notice));
        EXPECT_EQ(gear::run_state.dsn_stream, nullptr);
    }
}

}  // namespace
