// Runs that the host starts with an option text and no dialog: the data file is read, the
// design file is named after it or as the option text names it, and a data file that cannot be
// read is said once while the run goes on with the parameters as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "gear/records.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using gear::GearParameters;
using host::RecordingFrontEnd;
using Kind = RecordingFrontEnd::Kind;
using test_support::read_text;
using test_support::source_path;
using test_support::write_text;

// Whether the stages after the options and the data file are built, so that a run can end in
// success; until then a run ends with a failure report after its design file was opened.
bool whole_run_is_built() {
    return !fs::exists(source_path("src/gear/missing_configuration.cpp")) &&
           !fs::exists(source_path("src/gear/missing_tooth.cpp"));
}

class RunWithoutDialog : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        write_text(dir.path() / "gear1.gr", read_text(source_path("examples/gear-layer5.gr")));
    }

    int run(const std::string& option_text) {
        std::string env = environment();
        std::string options = option_text;
        char* argv[2] = {env.data(), options.data()};
        return gear::cogmaker_entry(argv, &window_);
    }

    // The open_host_file calls of the run, as "name mode result".
    std::vector<std::string> opens() const {
        std::vector<std::string> result;
        for (const auto& e : recorded.events) {
            if (e.kind == Kind::open) {
                result.push_back(e.text + " " + e.caption + " " + std::to_string(e.status));
            }
        }
        return result;
    }

    bool has(Kind kind) const {
        for (const auto& e : recorded.events) {
            if (e.kind == kind) return true;
        }
        return false;
    }

    int window_ = 0;
};

struct NamingCase {
    const char* options;
    const char* design_asked;  // the name the design file is opened under
    const char* design_file;   // the name it ends with, which the report gives
    std::vector<std::string> not_written;
};

TEST_F(RunWithoutDialog, DesignFileIsNamedAfterTheDataFileOrAsTheWordsSay) {
    const NamingCase cases[] = {
        {"gear1.gr", "gear1.gr", "gear1.dsn", {}},
        {"gear1.gr out.dsn", "out.dsn", "out.dsn", {"gear1.dsn"}},
        {"gear1.gr a.dsn b.dsn", "b.dsn", "b.dsn", {"gear1.dsn", "a.dsn"}},
        {"gear1.gr plain", "plain", "plain.dsn", {"gear1.dsn"}},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.options);
        gear::reset_module_state_for_testing();
        recorded.clear();

        EXPECT_EQ(run(c.options), 1);

        // No dialog: nothing is prompted, and no box is shown.
        EXPECT_FALSE(has(Kind::prompt));
        EXPECT_TRUE(recorded.boxes().empty());
        const auto opened = opens();
        ASSERT_GE(opened.size(), 2u);
        EXPECT_EQ(opened[0], "gear1.gr rt 0");
        EXPECT_EQ(opened[1], std::string(c.design_asked) + " wb 0");
        // The data file's values are those of the run.
        EXPECT_EQ(GearParameters.num_teeth, 30);
        EXPECT_EQ(GearParameters.layer, 5);
        EXPECT_EQ(GearParameters.color, 12);
        EXPECT_STREQ(GearParameters.dsn_file, c.design_file);

        const auto reports = recorded.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].caption, "Gear generation");
        EXPECT_EQ(reports[0].text, c.design_file);
        for (const std::string& name : c.not_written) EXPECT_FALSE(fs::exists(dir.path() / name));
        if (whole_run_is_built()) {
            EXPECT_EQ(reports[0].status, 0);
            EXPECT_TRUE(fs::exists(dir.path() / c.design_file));
        }
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "gear1.gr") fs::remove(entry.path());
        }
    }
}

struct ExampleCase {
    const char* name;
    int teeth;
    int layer;
    int color;
};

TEST_F(RunWithoutDialog, ShippedExamplesMakeClosedGearsOnTheirLayerAndColour) {
    if (!whole_run_is_built()) GTEST_SKIP() << "the gear stages are not built yet";
    const ExampleCase cases[] = {
        {"gear1.gr", 20, 0, 13},
        {"gear-14_5deg.gr", 24, 0, 13},
        {"gear-fine-pitch.gr", 48, 0, 13},
        {"gear-layer5.gr", 30, 5, 12},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        gear::reset_module_state_for_testing();
        recorded.clear();
        write_text(dir.path() / c.name, read_text(source_path(std::string("examples/") + c.name)));

        EXPECT_EQ(run(std::string(c.name) + " example.dsn"), 1);
        const auto reports = recorded.reports();
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0].status, 0);

        const dsn::Drawing drawing = dsn::read_file((dir.path() / "example.dsn").string());
        const dsn::Outline outline = dsn::analyse_outline(drawing);
        EXPECT_TRUE(outline.closed());
        EXPECT_EQ(outline.tooth_count, c.teeth);
        for (const dsn::Record& record : drawing.records) {
            EXPECT_EQ(record.layer, c.layer);
            EXPECT_EQ(record.color, c.color);
        }
    }
}

TEST_F(RunWithoutDialog, DataFileThatCannotBeReadIsSaidAndFailsTheRun) {
    GearParameters.num_teeth = 33;  // left by an earlier run
    EXPECT_EQ(run("nothere.gr"), 1);

    const auto boxes = recorded.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Cannot read data file nothere.gr: No such file or directory");
    // The box comes before the message window: the run had not started writing yet.
    std::size_t box_at = 0, window_at = 0;
    for (std::size_t i = 0; i < recorded.events.size(); ++i) {
        if (recorded.events[i].kind == Kind::box && box_at == 0) box_at = i + 1;
        if (recorded.events[i].kind == Kind::window && window_at == 0) window_at = i + 1;
    }
    ASSERT_NE(window_at, 0u);
    EXPECT_LT(box_at, window_at);

    EXPECT_EQ(opens(), std::vector<std::string>{"nothere.gr rt 1"});  // no design file
    EXPECT_EQ(GearParameters.num_teeth, 33);
    const auto reports = recorded.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, -1);
    EXPECT_EQ(reports[0].text, "");  // no design file was named or made
    EXPECT_FALSE(fs::exists(dir.path() / "nothere.dsn"));
}

TEST_F(RunWithoutDialog, FlagsFromAFreshModuleStaySetWhenTheFileDoesNotNameThem) {
    write_text(dir.path() / "plain.gr", "NUM_TEETH 18\nDIAMETRAL_PITCH 4\n");
    EXPECT_EQ(run("plain.gr"), 1);
    EXPECT_EQ(GearParameters.num_teeth, 18);
    EXPECT_EQ(GearParameters.shaved, 1);
    EXPECT_EQ(GearParameters.whole_gear, 1);
}

TEST_F(RunWithoutDialog, DataFileIsReadBeforeTheDialogThatDAsksFor) {
    // Without a display the dialog ends the run as Cancel would: no window, no design file, no
    // report; but the data file was read first.
    EXPECT_EQ(run("gear1.gr -D"), 1);
    EXPECT_EQ(opens().at(0), "gear1.gr rt 0");
    EXPECT_EQ(GearParameters.num_teeth, 30);
    EXPECT_FALSE(has(Kind::window));
    EXPECT_FALSE(has(Kind::report));
    EXPECT_EQ(opens().size(), 1u);
}

}  // namespace
