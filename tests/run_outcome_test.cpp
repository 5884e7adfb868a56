// The outcome of a run told in one message at its end: what was written, or why nothing was,
// with everything on its way to the host passed on unchanged.
#include "module/run_outcome.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/host.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

class RunOutcome : public test_support::ModuleFixture {
  protected:
    // Runs the module without the dialog on a data file of `content`, watched by an outcome.
    std::string run(const std::string& content, bool with_shipped_data = true) {
        test_support::write_text(dir.path() / "gear.gr", content);
        std::string env = environment(with_shipped_data);
        char options[] = "gear.gr out.dsn";
        char* argv[2] = {env.data(), options};
        gear::CRunOutcome outcome(recorded);
        {
            host::ScopedFrontEnd watched(outcome);
            gear::cogmaker_entry(argv, nullptr);
        }
        return outcome.Text();
    }
};

TEST_F(RunOutcome, NamesTheFileTheTeethAndTheOutsideDiameter) {
    EXPECT_EQ(
        run("NUM_TEETH 30\n"),
        "The design file out.dsn was written: the whole gear, 30 teeth, outside diameter 16.");
    recorded.clear();
    // One tooth, and a correction the run made on the way (on a gear of enough teeth that no
    // mate cuts into its radial feet, which would add a note of its own).
    gear::GearParameters.whole_gear = 0;
    EXPECT_EQ(run("NUM_TEETH 18\nBACKLASH 5\n"),
              "The design file out.dsn was written: one tooth of the gear, 18 teeth, outside "
              "diameter 10.\n\nBacklash exceeds tooth thickness. Set to 0.0");
    // The end-of-run report went on to the host as ever.
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);
}

TEST_F(RunOutcome, KeepsTheWarningOfMatesThatCutIntoAPinion) {
    const std::string text = run("NUM_TEETH 12\nBASE_FILLET_RADIUS 0.5\n");
    EXPECT_EQ(text.rfind("The design file out.dsn was written: the whole gear, 12 teeth, outside "
                         "diameter 7.\n\nBase fillet radius too large for the tooth space. Set "
                         "to 0.304303.\n\nA 12-tooth gear at 20 degrees is cut into by the tips "
                         "of standard mates of more than 13 teeth",
                         0),
              0u)
        << text;
}

TEST_F(RunOutcome, SaysWhyNothingWasWritten) {
    EXPECT_EQ(run("PRESSURE_ANGLE 30\n"),
              "No design file was written to out.dsn.\n\nConfiguration for selected diametral "
              "pitch and pressure angle \nnot found in gear.cfg file. Exiting.");
    recorded.clear();
    // No gear.cfg: the run is aborted and makes no report.
    EXPECT_EQ(run("NUM_TEETH 30\n", false),
              "The run was stopped: no design file was written.\n\nUnable to open gear.cfg file.  "
              "Exiting.\n\nTranslation Aborted");
    EXPECT_TRUE(recorded.reports().empty());
    EXPECT_EQ(recorded.lines(), (std::vector<std::string>{"Unable to open gear.cfg file.  Exiting.",
                                                          "Translation Aborted"}));
}

}  // namespace
