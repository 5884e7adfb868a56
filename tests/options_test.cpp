// The option text of a run: which words name the data file and the design file, the dialog
// switch, and the line for every other option letter.
#include "module/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gear/records.hpp"
#include "support.hpp"

namespace {

using gear::GearParameters;

class Options : public test_support::ModuleFixture {
  protected:
    int parse(const std::string& option_text) {
        env_ = environment(/*with_shipped_data=*/false);
        text_ = option_text;
        char* argv[2] = {env_.data(), text_.data()};
        return gear::read_options(2, argv);
    }

    std::string env_;
    std::string text_;
};

struct OptionCase {
    const char* text;
    int result;
    const char* data_file;
    const char* dsn_file;
    std::vector<std::string> lines;
};

TEST_F(Options, WordsNameTheFilesAndDAsksForTheDialog) {
    // Names left by an earlier run, which the option text replaces only where it names a file;
    // a data file named alone names the design file after it (dsn_file is cleared).
    const char* old_data = "old.gr";
    const char* old_dsn = "old.dsn";
    const OptionCase cases[] = {
        {"-D", 1, old_data, old_dsn, {}},
        {"gear1.gr", 0, "gear1.gr", "", {}},
        {"gear1.gr out.dsn", 0, "gear1.gr", "out.dsn", {}},
        {"gear1.gr a.dsn b.dsn", 0, "gear1.gr", "b.dsn", {}},
        {"gear1.gr -D", 1, "gear1.gr", "", {}},
        {"-D gear1.gr out.dsn", 1, "gear1.gr", "out.dsn", {}},
        {"-s 5 gear1.gr", 0, "gear1.gr", "", {"Unknown flag s"}},
        {"-s5 -i x gear1.gr", 0, "gear1.gr", "", {"Unknown flag s", "Unknown flag i"}},
        {"-x gear1.gr", 0, "gear1.gr", "", {"Unknown flag x"}},
        // A letter that printf would take for a conversion comes out as itself.
        {"-% -n", 0, old_data, old_dsn, {"Unknown flag %", "Unknown flag n"}},
        {"-xD", 1, old_data, old_dsn, {"Unknown flag x"}},
        {"\"my gear.gr\" \"my gear.dsn\"", 0, "my gear.gr", "my gear.dsn", {}},
        {"--odd.gr --odd.dsn", 0, "--odd.gr", "--odd.dsn", {}},  // names that start with "--"
        {"   ", 0, old_data, old_dsn, {}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.text);
        gear::copy_file_name(GearParameters.data_file, old_data);
        gear::copy_file_name(GearParameters.dsn_file, old_dsn);
        recorded.clear();
        EXPECT_EQ(parse(c.text), c.result);
        EXPECT_STREQ(GearParameters.data_file, c.data_file);
        EXPECT_STREQ(GearParameters.dsn_file, c.dsn_file);
        EXPECT_EQ(recorded.lines(), c.lines);
        EXPECT_TRUE(recorded.boxes().empty());
    }
}

TEST_F(Options, TheResetForgetsThatADataFileWasNamed) {
    ASSERT_EQ(parse("first.gr"), 0);
    ASSERT_TRUE(gear::options_named_data_file());
    gear::reset_module_state_for_testing();
    EXPECT_FALSE(gear::options_named_data_file());
}

TEST_F(Options, EachParseStartsWithTheDataFileWord) {
    ASSERT_EQ(parse("first.gr first.dsn"), 0);
    // The next call's first word names the data file again, not the design file, and the design
    // file is then named after it, not the first call's.
    ASSERT_EQ(parse("second.gr"), 0);
    EXPECT_STREQ(GearParameters.data_file, "second.gr");
    EXPECT_STREQ(GearParameters.dsn_file, "");
}

// A cut name would name some other file: a word that does not fit is refused in full, and the
// parse says the run cannot go on. 99 characters fit.
TEST_F(Options, NamesThatDoNotFitAreRefusedNeverCut) {
    const std::string fits(99, 'f');
    const std::string too_long = std::string(96, 'a') + ".dsn";  // 100
    gear::copy_file_name(GearParameters.dsn_file, "kept.dsn");
    EXPECT_EQ(parse(fits + " " + too_long), -1);
    EXPECT_EQ(std::string(GearParameters.data_file), fits);
    EXPECT_STREQ(GearParameters.dsn_file, "kept.dsn");
    ASSERT_EQ(recorded.boxes().size(), 1u);
    EXPECT_EQ(recorded.boxes()[0].caption, "Error");
    EXPECT_EQ(recorded.boxes()[0].text, "The file name \"" + too_long +
                                            "\" has 100 characters, more than the 99 a file "
                                            "name may have.");

    recorded.clear();
    gear::copy_file_name(GearParameters.data_file, "kept.gr");
    EXPECT_EQ(parse(std::string(150, 'w') + " -D"), -1);
    EXPECT_STREQ(GearParameters.data_file, "kept.gr");
    EXPECT_EQ(recorded.boxes().size(), 1u);
}

TEST_F(Options, FewerThanTwoArgumentsIsRefused) {
    std::string env = environment(false);
    char* argv[2] = {env.data(), nullptr};
    gear::copy_file_name(GearParameters.data_file, "kept.gr");
    EXPECT_EQ(gear::read_options(1, argv), -1);
    EXPECT_EQ(gear::read_options(0, argv), -1);
    EXPECT_STREQ(GearParameters.data_file, "kept.gr");
    EXPECT_TRUE(recorded.events.empty());
}

}  // namespace
