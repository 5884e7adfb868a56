// The gear data file: what a line sets, how lines are cut and counted, the messages of the
// reader, the exact layout of the writer, and what happens when a file cannot be opened or
// written.
#include "gear/data_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gear/records.hpp"
#include "support.hpp"
#include "support_gear.hpp"

namespace {

using gear::GearParameters;
using host::RecordingFrontEnd;
using test_support::read_text;
using test_support::source_path;
using test_support::write_text;

// The default gear of a fresh module, as the writer puts it out.
const std::string default_gear_text =
    "Color             \t13\n"
    "Layer             \t0\n"
    "Num_teeth         \t20\n"
    "Diametral_pitch   \t2.000000\n"
    "Fillet_radius     \t0.050000\n"
    "Base_fillet_radius\t0.050000\n"
    "Backlash          \t0.000000\n"
    "Pressure_angle        20.000000\n"
    "Shaved\n"
    "Whole_gear\n";

class DataFile : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        env_ = environment(/*with_shipped_data=*/false);
        host::init_host_env(env_.c_str());
    }

    // Writes `content` as a data file in the test folder and reads it into GearParameters.
    int read(const std::string& content, const std::string& name = "test.gr") {
        write_text(dir.path() / name, content);
        gear::copy_file_name(GearParameters.data_file, name.c_str());
        return gear::read_gear_data_file();
    }

    std::vector<std::string> box_texts(const std::string& caption) const {
        std::vector<std::string> texts;
        for (const auto& box : recorded.boxes()) {
            EXPECT_EQ(box.caption, caption);
            texts.push_back(box.text);
        }
        return texts;
    }

    std::string env_;
};

// One line and the field it must leave behind. Fields start from the fresh module's values,
// with both flags the opposite of what a flag line must leave, so that the line shows.
struct LineCase {
    const char* line;
    double expected;
    double gear::GearParameterRecord::*real = nullptr;
    std::int32_t gear::GearParameterRecord::*integer = nullptr;
};

TEST_F(DataFile, EachLineSetsItsFieldByTheKeywordAndNumberRules) {
    using R = gear::GearParameterRecord;
    const LineCase cases[] = {
        {"COLOR 3.9\n", 3, nullptr, &R::color},            // truncated toward zero
        {"NUM_TEETH -2.5\n", -2, nullptr, &R::num_teeth},  // toward zero, not down
        {"color 7\n", 7, nullptr, &R::color},              // case does not count
        {"cOlOr\t8\n", 8, nullptr, &R::color},
        {"COLOR13\n", 13, nullptr, &R::color},       // the keyword ends at the digit
        {"   \t LAYER 9\n", 9, nullptr, &R::layer},  // white space before the keyword
        {"LAYER  \t 5\n", 5, nullptr, &R::layer},    // blanks and a tab before it
        {"LAYER\n", 0, nullptr, &R::layer},          // nothing after the keyword: 0
        {"LAYER \t \r\n", 0, nullptr, &R::layer},
        {"Layer 6 and more words\n", 6, nullptr, &R::layer},
        {"NUM_TEETH 30\r\n", 30, nullptr, &R::num_teeth},  // a line ended by CR LF
        {"NUM_TEETH 2147483647.9\n", 2147483647, nullptr, &R::num_teeth},
        {"NUM_TEETH -2147483648.9\n", -2147483648.0, nullptr, &R::num_teeth},
        {"DIAMETRAL_PITCH 2,5\n", 2.0, &R::diametral_pitch},  // the rest of the line ignored
        {"Diametral_Pitch 1.25e1\n", 12.5, &R::diametral_pitch},
        {"DIAMETRAL_PITCH 0x1.8p1\n", 3.0, &R::diametral_pitch},  // strtod reads hex reals
        {"FILLET_RADIUS .0625\n", 0.0625, &R::fillet_radius},
        {"BASE_FILLET_RADIUS +0.03\n", 0.03, &R::base_fillet_radius},
        {"BACKLASH -0.001\n", -0.001, &R::backlash},  // no range checks
        {"BACKLASH 1e400\n", HUGE_VAL, &R::backlash},
        {"PRESSURE_ANGLE 14.5", 14.5, &R::pressure_angle},  // no newline at the end
        {"PRESSURE_ANGLE\n", 0.0, &R::pressure_angle},
        {"SHAVED\n", 1, nullptr, &R::shaved},
        {"SHAVED 0\n", 0, nullptr, &R::shaved},  // a number after a flag: 0 clears it
        {"Shaved 1\n", 1, nullptr, &R::shaved},
        {"SHAVED -2.5\n", 1, nullptr, &R::shaved},  // any other number sets it
        {"Whole_gear 0\n", 0, nullptr, &R::whole_gear},
        {"WHOLE_GEAR\t0.0 and more\n", 0, nullptr, &R::whole_gear},
        {"whole_gear no\n", 1, nullptr, &R::whole_gear},  // after a blank: ignored
        {"whole_gear = 0\n", 1, nullptr, &R::whole_gear},
        {"\xEF\xBB\xBFNUM_TEETH 31\n", 31, nullptr, &R::num_teeth},  // a UTF-8 byte-order mark
        {"\xEF\xBB\xBF\xEF\xBB\xBFNUM_TEETH 31\n", 20, nullptr, &R::num_teeth},  // one mark only
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        gear::reset_module_state_for_testing();
        const bool flag = c.integer == &R::shaved || c.integer == &R::whole_gear;
        GearParameters.shaved = flag && c.expected == 0 ? 1 : 0;
        GearParameters.whole_gear = GearParameters.shaved;
        recorded.clear();
        ASSERT_EQ(read(c.line), 0);
        if (c.real != nullptr) {
            EXPECT_EQ(GearParameters.*c.real, c.expected);
        } else {
            EXPECT_EQ(GearParameters.*c.integer, static_cast<std::int32_t>(c.expected));
        }
        EXPECT_TRUE(recorded.boxes().empty());
    }
}

// A keyword followed by something that is neither blank nor a number is not understood: its
// line is passed over, the field keeps its value, and the user sees what stands there.
TEST_F(DataFile, AKeywordFollowedByNeitherABlankNorANumberIsNotUnderstood) {
    using R = gear::GearParameterRecord;
    struct Case {
        std::string line;
        std::string shown;  // the value as the message shows it
        const char* keyword;
        double R::*real = nullptr;
        std::int32_t R::*integer = nullptr;
    };
    const std::string nbsp = "\xC2\xA0";  // a no-break space in UTF-8
    const Case cases[] = {
        {"NUM_TEETH" + nbsp + "40\n", "\\xC2\\xA040", "NUM_TEETH", nullptr, &R::num_teeth},
        {"Diametral_pitch " + nbsp + "2.5\r\n", "\\xC2\\xA02.5", "Diametral_pitch",
         &R::diametral_pitch},
        {"LAYER = 5\n", "= 5", "LAYER", nullptr, &R::layer},
        {"color:5\n", ":5", "color", nullptr, &R::color},
        {"BACKLASH \x01" + std::string("0.5\n"), "\\x010.5", "BACKLASH", &R::backlash},
        {"FILLET_RADIUS " + std::string(60, 'x') + "\n", std::string(40, 'x') + "...",
         "FILLET_RADIUS", &R::fillet_radius},
        {"Shaved" + nbsp + "\n", "\\xC2\\xA0", "Shaved", nullptr, &R::shaved},  // run together
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gear::reset_module_state_for_testing();
        GearParameters.layer = 9;
        GearParameters.shaved = 0;
        const gear::GearParameterRecord before = GearParameters;
        recorded.clear();
        ASSERT_EQ(read("NUM_TEETH 12\n" + c.line), 0);
        EXPECT_EQ(box_texts("Data file error"),
                  std::vector<std::string>{"Value '" + c.shown + "' of '" + c.keyword +
                                           "' is not a number at line no. 2\n"});
        if (c.real != nullptr) {
            EXPECT_EQ(GearParameters.*c.real, before.*c.real);
        } else if (c.integer != &R::num_teeth) {
            EXPECT_EQ(GearParameters.*c.integer, before.*c.integer);
        } else {
            EXPECT_EQ(GearParameters.num_teeth, 12);  // the line before still counts
        }
    }
}

// Line ends of other systems: a lone carriage return ends a line as a newline or CR LF does.
TEST_F(DataFile, LinesEndedByACarriageReturnAloneAreLinesOfTheirOwn) {
    const std::string lines[] = {"NUM_TEETH 31", "LAYER 4", "Oops", "COLOR 5"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        gear::reset_module_state_for_testing();
        recorded.clear();
        std::string text = "\xEF\xBB\xBF";
        for (const std::string& line : lines) text += line + end;
        ASSERT_EQ(read(text), 0);
        EXPECT_EQ(GearParameters.num_teeth, 31);
        EXPECT_EQ(GearParameters.layer, 4);
        EXPECT_EQ(GearParameters.color, 5);
        EXPECT_EQ(box_texts("Data file error"),
                  std::vector<std::string>{"Unknown line type 'Oops' at line no. 3\n"});
        EXPECT_EQ(gear::run_state.data_file_line, 4);
    }
}

TEST_F(DataFile, NanIsStoredAsReadInARealField) {
    ASSERT_EQ(read("FILLET_RADIUS nan\nBACKLASH -inf\n"), 0);
    EXPECT_TRUE(std::isnan(GearParameters.fillet_radius));
    EXPECT_EQ(GearParameters.backlash, -HUGE_VAL);
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(DataFile, HandEditedFileWithCommentsAndCrLfIsReadInFull) {
    GearParameters.shaved = 0;
    GearParameters.whole_gear = 0;
    const std::string text =
        read_text(std::string(COGMAKER_TEST_DATA_DIR) + "/datafile/hand-edited.gr");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(read(text), 0);
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(GearParameters.num_teeth, 14);
    EXPECT_EQ(GearParameters.diametral_pitch, 10.0);
    EXPECT_EQ(GearParameters.pressure_angle, 14.5);
    EXPECT_EQ(GearParameters.fillet_radius, 0.015);
    EXPECT_EQ(GearParameters.base_fillet_radius, 0.012);
    EXPECT_EQ(GearParameters.backlash, 0.002);
    EXPECT_EQ(GearParameters.layer, 3);
    EXPECT_EQ(GearParameters.color, 4);
    EXPECT_EQ(GearParameters.whole_gear, 1);
    EXPECT_EQ(GearParameters.shaved, 0);
    EXPECT_EQ(gear::run_state.data_file_line, 13);
}

TEST_F(DataFile, OnlyTheNamedFieldsChangeAndTheLastLineWins) {
    GearParameters.shaved = 1;
    GearParameters.whole_gear = 0;
    ASSERT_EQ(read("NUM_TEETH 12\nLAYER 4\nnum_teeth 14\n"), 0);
    EXPECT_EQ(GearParameters.num_teeth, 14);
    EXPECT_EQ(GearParameters.layer, 4);
    // A file without flag lines leaves the flags as they were.
    EXPECT_EQ(GearParameters.shaved, 1);
    EXPECT_EQ(GearParameters.whole_gear, 0);
    EXPECT_EQ(GearParameters.color, 13);
    EXPECT_EQ(GearParameters.diametral_pitch, 2.0);
    EXPECT_EQ(GearParameters.pressure_angle, 20.0);
}

TEST_F(DataFile, UnknownKeywordIsShownWithItsLineNumberAndReadingGoesOn) {
    const std::string file =
        "\n"                  // 1: empty
        "   \t\n"             // 2: blanks only
        "# a comment\n"       // 3: punctuation first: passed over in silence
        "12 teeth\n"          // 4: digit first: passed over in silence
        "Colour 5\n"          // 5: not a keyword
        "NUM_TEETH 40\n"      // 6
        "COLORS 2\n"          // 7: a longer word is not the keyword
        "_under 1\n"          // 8: an underscore starts a keyword
        "PRESSURE_ANGLE_X\n"  // 9
        "LAYER 3\n";          // 10
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(box_texts("Data file error"),
              (std::vector<std::string>{"Unknown line type 'Colour' at line no. 5\n",
                                        "Unknown line type 'COLORS' at line no. 7\n",
                                        "Unknown line type '_under' at line no. 8\n",
                                        "Unknown line type 'PRESSURE_ANGLE_X' at line no. 9\n"}));
    EXPECT_EQ(GearParameters.num_teeth, 40);
    EXPECT_EQ(GearParameters.layer, 3);
    EXPECT_EQ(GearParameters.color, 13);
    EXPECT_EQ(GearParameters.pressure_angle, 20.0);
    EXPECT_EQ(gear::run_state.data_file_line, 10);
}

TEST_F(DataFile, IntegerThatDoesNotFitLeavesItsFieldAndSaysSo) {
    const std::string file =
        "COLOR 1e300\n"
        "NUM_TEETH nan\n"
        "NUM_TEETH inf\n"
        "LAYER 2147483648\n"
        "LAYER -2147483649\n"
        "layer 1e400\n"
        "COLOR 4\n";
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(GearParameters.num_teeth, 20);
    EXPECT_EQ(GearParameters.layer, 0);
    EXPECT_EQ(GearParameters.color, 4);  // the reading went on
    const std::string tail = "' is not a whole number within range at line no. ";
    EXPECT_EQ(box_texts("Data file error"), (std::vector<std::string>{
                                                "Value '1e300' of 'COLOR" + tail + "1\n",
                                                "Value 'nan' of 'NUM_TEETH" + tail + "2\n",
                                                "Value 'inf' of 'NUM_TEETH" + tail + "3\n",
                                                "Value '2147483648' of 'LAYER" + tail + "4\n",
                                                "Value '-2147483649' of 'LAYER" + tail + "5\n",
                                                "1 more line of test.gr was not understood and "
                                                "passed over; they are not shown one by one.\n",
                                            }));
}

TEST_F(DataFile, LongLinesAreReadAsPiecesOf130CharactersUnderTheNumberOfTheirLine) {
    // 200 characters and a newline: the first 130 characters are read as one piece, the other
    // 70 with the newline as the next; both are line 1 of the file.
    std::string first = "NUM_TEETH 33";
    first.resize(130, ' ');
    std::string second = "Wrong";
    second.resize(70, ' ');
    // Exactly 130 characters before the newline: the newline alone is the next piece.
    std::string exact = "LAYER 8";
    exact.resize(130, ' ');
    // 129 characters and the newline fit one piece; so do 129 and a CR LF.
    std::string fits = "COLOR 9";
    fits.resize(129, ' ');
    std::string fits_crlf = "FILLET_RADIUS 0.25";
    fits_crlf.resize(129, ' ');
    const std::string file = first + second + "\n" + exact + "\n" + "Third\n" + fits + "\n" +
                             fits_crlf + "\r\n" + "Fourth\n";
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(GearParameters.num_teeth, 33);
    EXPECT_EQ(GearParameters.layer, 8);
    EXPECT_EQ(GearParameters.color, 9);
    EXPECT_EQ(GearParameters.fillet_radius, 0.25);
    EXPECT_EQ(box_texts("Data file error"),
              (std::vector<std::string>{"Unknown line type 'Wrong' at line no. 1\n",
                                        "Unknown line type 'Third' at line no. 3\n",
                                        "Unknown line type 'Fourth' at line no. 6\n"}));
    EXPECT_EQ(gear::run_state.data_file_line, 6);
}

TEST_F(DataFile, LongKeywordIsShownInFullOncePerLineOfTheFile) {
    const std::string word(300, 'K');
    ASSERT_EQ(read(word + "\n" + word), 0);
    // 300 letters make three pieces, 130, 130, and 40 with the newline; the line of the file
    // gets one box, with the first piece's keyword in full.
    EXPECT_EQ(box_texts("Data file error"),
              (std::vector<std::string>{
                  "Unknown line type '" + std::string(130, 'K') + "' at line no. 1\n",
                  "Unknown line type '" + std::string(130, 'K') + "' at line no. 2\n"}));
    EXPECT_EQ(gear::run_state.data_file_line, 2);
}

TEST_F(DataFile, ManyBadLinesShowFiveBoxesAndACountOfTheRest) {
    // Twelve lines not understood, one of them a line of 10000 letters; the values around them
    // are still read.
    std::string file = "NUM_TEETH 31\n";
    for (int i = 1; i <= 10; ++i) file += "Bad" + std::to_string(i) + "\n";
    file += std::string(10000, 'x') + "\nLAYER 1e300\nLAYER 7\n";
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(GearParameters.num_teeth, 31);
    EXPECT_EQ(GearParameters.layer, 7);
    const std::vector<std::string> boxes = box_texts("Data file error");
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0], "Unknown line type 'Bad' at line no. 2\n");
    EXPECT_EQ(boxes[4], "Unknown line type 'Bad' at line no. 6\n");
    EXPECT_EQ(boxes[5],
              "7 more lines of test.gr were not understood and passed over; they are not shown "
              "one by one.\n");
}

TEST_F(DataFile, NulByteEndsWhatIsReadOfItsLine) {
    const std::string file =
        std::string("COLOR 5\0NUM_TEETH 9\n", 21) + std::string("\0Bogus\n", 7) + "LAYER 2\n";
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(GearParameters.color, 5);
    EXPECT_EQ(GearParameters.num_teeth, 20);
    EXPECT_EQ(GearParameters.layer, 2);
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(gear::run_state.data_file_line, 3);
}

TEST_F(DataFile, EmptyFileChangesNothing) {
    const gear::GearParameterRecord before = GearParameters;
    ASSERT_EQ(read(""), 0);
    EXPECT_EQ(GearParameters.num_teeth, before.num_teeth);
    EXPECT_EQ(GearParameters.diametral_pitch, before.diametral_pitch);
    EXPECT_EQ(gear::run_state.data_file_line, 0);
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(DataFile, EveryFileCountsItsLinesFrom1) {
    ASSERT_EQ(read("NUM_TEETH 30\nOops\n", "a.gr"), 0);
    ASSERT_EQ(read("\nOops\n", "b.gr"), 0);
    EXPECT_EQ(box_texts("Data file error"),
              (std::vector<std::string>{"Unknown line type 'Oops' at line no. 2\n",
                                        "Unknown line type 'Oops' at line no. 2\n"}));
}

TEST_F(DataFile, FileThatCannotBeOpenedFailsWithoutAMessage) {
    gear::copy_file_name(GearParameters.data_file, "missing.gr");
    EXPECT_EQ(gear::read_gear_data_file(), -1);
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(GearParameters.num_teeth, 20);

    // A name without an extension is completed with "gr".
    write_text(dir.path() / "named.gr", "NUM_TEETH 31\n");
    gear::copy_file_name(GearParameters.data_file, "named");
    EXPECT_EQ(gear::read_gear_data_file(), 0);
    EXPECT_EQ(GearParameters.num_teeth, 31);
}

TEST_F(DataFile, TheResetForgetsWhyTheLastReadFailed) {
    gear::copy_file_name(GearParameters.data_file, "missing.gr");
    ASSERT_EQ(gear::read_gear_data_file(), -1);
    ASSERT_FALSE(gear::data_file_error().empty());
    gear::reset_module_state_for_testing();
    EXPECT_EQ(gear::data_file_error(), "");
}

TEST_F(DataFile, AnyBytesAreReadWithoutHarm) {
    // Random bytes, keyword-like words and numbers mixed: the reader must only ever return 0
    // and leave integer fields with values a line could give.
    std::mt19937 random(12345);
    const std::vector<std::string> parts = {
        "COLOR ",   "LAYER ", "NUM_TEETH ", "BACKLASH ", "SHAVED", "x",  "1e99999",
        "nan(123)", "-inf",   "0x1p-1074",  "\n",        "\r\n",   "\t", std::string(1, '\0'),
        "%s%n%d",   "9e-400"};
    for (int file = 0; file < 200; ++file) {
        std::string content;
        const int length = static_cast<int>(random() % 600);
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0) {
                content += parts[random() % parts.size()];
            } else {
                content += static_cast<char>(random() % 256);
            }
        }
        EXPECT_EQ(read(content), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing.

TEST_F(DataFile, WriterPutsOutTheTenLineLayoutByteForByte) {
    gear::write_gear_data_file(GearParameters, "out.gr", "");
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_EQ(read_text(dir.path() / "out.gr"), default_gear_text);
    // The shipped example of the default gear is that very file.
    EXPECT_EQ(read_text(source_path("examples/gear1.gr")), default_gear_text);
}

TEST_F(DataFile, WriterSaysClearedFlagsAndWritesNegativeIntegers) {
    gear::GearParameterRecord values = GearParameters;
    values.shaved = 0;
    values.whole_gear = 1;
    values.color = -1;  // the dialog's colour list with nothing selected
    values.layer = 255;
    values.num_teeth = 144;
    values.diametral_pitch = 32.0;
    values.backlash = -0.0000004;  // rounds to a negative zero in six decimals
    values.pressure_angle = 14.5;
    gear::write_gear_data_file(values, "out.gr", "ignored.dsn");
    EXPECT_EQ(read_text(dir.path() / "out.gr"),
              "Color             \t-1\n"
              "Layer             \t255\n"
              "Num_teeth         \t144\n"
              "Diametral_pitch   \t32.000000\n"
              "Fillet_radius     \t0.050000\n"
              "Base_fillet_radius\t0.050000\n"
              "Backlash          \t-0.000000\n"
              "Pressure_angle        14.500000\n"
              "Shaved 0\n"
              "Whole_gear\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ignored.gr"));
}

// The added inputs with these values, and any input added later at its initial value.
gear::AddedInputRecord added_inputs(double shift, double shortening, int generated,
                                    gear::PartKind kind) {
    gear::AddedInputRecord added = gear::initial_added_inputs;
    added.profile_shift = shift;
    added.tip_shortening = shortening;
    added.generated_root = generated;
    added.part_kind = kind;
    return added;
}

TEST_F(DataFile, AddedInputsFollowTheTenLinesOnlyWhenNotAtTheirDefault) {
    struct Case {
        const char* name;
        gear::AddedInputRecord added;
        const char* lines;  // after the ten lines
    } cases[] = {
        {"all at their default", gear::initial_added_inputs, ""},
        {"a shifted rack with a generated root", added_inputs(0.3, 0.1, 1, gear::PartKind::rack),
         "Profile_shift     \t0.300000\nGenerated_root\nTip_shortening    \t0.100000\nRack\n"},
        {"a negative shift of an internal gear",
         added_inputs(-0.25, 0.0, 0, gear::PartKind::internal),
         "Profile_shift     \t-0.250000\nInternal_gear\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gear::write_gear_data_file(GearParameters, c.added, "out.gr", "");
        EXPECT_EQ(read_text(dir.path() / "out.gr"), default_gear_text + c.lines);
        // Read back over other values, the file gives the gear it was written for.
        gear::AddedInputs = added_inputs(1.0, 0.5, 1, gear::PartKind::internal);
        gear::copy_file_name(GearParameters.data_file, "out.gr");
        ASSERT_EQ(gear::read_gear_data_file(), 0);
        EXPECT_EQ(gear::AddedInputs.profile_shift, c.added.profile_shift);
        EXPECT_EQ(gear::AddedInputs.tip_shortening, c.added.tip_shortening);
        EXPECT_EQ(gear::AddedInputs.generated_root, c.added.generated_root);
        EXPECT_EQ(gear::AddedInputs.part_kind, c.added.part_kind);
    }
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(DataFile, AddedInputsAreSetByTheirLinesAndAtTheirDefaultWhenNotNamed) {
    using gear::PartKind;
    struct Case {
        const char* lines;
        double profile_shift;
        double tip_shortening;
        int generated_root;
        PartKind kind;
    } cases[] = {
        {"NUM_TEETH 30\n", 0.0, 0.0, 0, PartKind::external},  // nothing named: the defaults
        {"profile_shift -0.25\ntip_shortening 0.05\n", -0.25, 0.05, 0, PartKind::external},
        {"PROFILE_SHIFT\n", 0.0, 0.0, 0, PartKind::external},  // nothing after it: 0
        {"Generated_root\n", 0.0, 0.0, 1, PartKind::external},
        {"Generated_root 2\n", 0.0, 0.0, 1, PartKind::external},
        {"Generated_root\nGenerated_root 0\n", 0.0, 0.0, 0, PartKind::external},
        {"RACK\n", 0.0, 0.0, 0, PartKind::rack},
        {"Internal_gear\n", 0.0, 0.0, 0, PartKind::internal},
        {"Rack\nRack 0\n", 0.0, 0.0, 0, PartKind::external},
        {"Internal_gear\nRack 0\n", 0.0, 0.0, 0, PartKind::internal},
        {"Rack\nInternal_gear\nInternal_gear 0\n", 0.0, 0.0, 0, PartKind::rack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        gear::AddedInputs = added_inputs(1.0, 0.5, 1, PartKind::internal);
        ASSERT_EQ(read(c.lines), 0);
        EXPECT_EQ(gear::AddedInputs.profile_shift, c.profile_shift);
        EXPECT_EQ(gear::AddedInputs.tip_shortening, c.tip_shortening);
        EXPECT_EQ(gear::AddedInputs.generated_root, c.generated_root);
        EXPECT_EQ(gear::AddedInputs.part_kind, c.kind);
    }
    EXPECT_TRUE(recorded.boxes().empty());
    // The specified fields a file does not name keep their values, as always.
    EXPECT_EQ(GearParameters.num_teeth, 30);
}

TEST_F(DataFile, TheTextOfAGearIsWhatTheWriterWrites) {
    const std::string text = gear_support::data_file_text([](auto& p, auto& a) {
        p.num_teeth = 12;
        a.profile_shift = 0.3;
        a.part_kind = gear::PartKind::internal;
    });
    gear::AddedInputRecord added = gear::initial_added_inputs;
    added.profile_shift = 0.3;
    added.part_kind = gear::PartKind::internal;
    GearParameters.num_teeth = 12;
    gear::write_gear_data_file(GearParameters, added, "out.gr", "");
    EXPECT_EQ(read_text(dir.path() / "out.gr"), text);
    EXPECT_EQ(gear_support::data_file_text([](auto&, auto&) {}), default_gear_text);
}

TEST_F(DataFile, BothKindsOfPartAreRefusedWithTheReason) {
    EXPECT_EQ(read("Internal_gear\nNum_teeth 40\nrack 1\n"), -1);
    EXPECT_EQ(gear::data_file_error(),
              "it sets both Internal_gear and Rack, and a gear can be only one of them");
    EXPECT_TRUE(recorded.boxes().empty());  // the caller says it, as for any failed read
}

TEST_F(DataFile, WrittenFileReadsBackRoundedToSixDecimals) {
    gear::GearParameterRecord values = GearParameters;
    values.diametral_pitch = 31.999999949;
    values.fillet_radius = 0.12345678;
    values.base_fillet_radius = 0.0000004;
    values.backlash = 0.0020005001;
    values.pressure_angle = 14.5;
    values.num_teeth = 7;
    values.layer = 5;
    values.color = 10;
    gear::write_gear_data_file(values, "round.gr", "");

    gear::reset_module_state_for_testing();
    GearParameters.shaved = 0;
    GearParameters.whole_gear = 0;
    ASSERT_EQ(read(read_text(dir.path() / "round.gr"), "round.gr"), 0);
    EXPECT_EQ(GearParameters.diametral_pitch, 32.0);
    EXPECT_EQ(GearParameters.fillet_radius, 0.123457);
    EXPECT_EQ(GearParameters.base_fillet_radius, 0.0);
    EXPECT_EQ(GearParameters.backlash, 0.002001);
    EXPECT_EQ(GearParameters.pressure_angle, 14.5);
    EXPECT_EQ(GearParameters.num_teeth, 7);
    EXPECT_EQ(GearParameters.layer, 5);
    EXPECT_EQ(GearParameters.color, 10);
    EXPECT_EQ(GearParameters.shaved, 1);
    EXPECT_EQ(GearParameters.whole_gear, 1);
    EXPECT_TRUE(recorded.boxes().empty());

    // An unshaved single tooth comes back as such, also after a shaved whole gear was read.
    values.shaved = 0;
    values.whole_gear = 0;
    gear::write_gear_data_file(values, "round.gr", "");
    GearParameters.shaved = 1;
    GearParameters.whole_gear = 1;
    ASSERT_EQ(read(read_text(dir.path() / "round.gr"), "round.gr"), 0);
    EXPECT_EQ(GearParameters.shaved, 0);
    EXPECT_EQ(GearParameters.whole_gear, 0);
}

TEST_F(DataFile, WithoutADataFileNameTheDesignFileNameIsUsedWithGr) {
    gear::write_gear_data_file(GearParameters, "", "part7.dsn");
    EXPECT_EQ(read_text(dir.path() / "part7.gr"), default_gear_text);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "part7.dsn"));

    // A data-file name of the user's own gets "gr" only when it has no extension.
    gear::write_gear_data_file(GearParameters, "mine", "");
    EXPECT_EQ(read_text(dir.path() / "mine.gr"), default_gear_text);
    gear::write_gear_data_file(GearParameters, "mine.txt", "");
    EXPECT_EQ(read_text(dir.path() / "mine.txt"), default_gear_text);

    std::vector<std::string> opened;
    for (const auto& e : recorded.events) {
        if (e.kind == RecordingFrontEnd::Kind::open) {
            EXPECT_EQ(e.caption, "wt");
            opened.push_back(e.text);
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"part7.dsn", "mine", "mine.txt"}));
}

TEST_F(DataFile, FileThatCannotBeOpenedForWritingIsShownAndNothingIsWritten) {
    host::faults::fail_nth_open(1);
    gear::write_gear_data_file(GearParameters, "locked.gr", "");
    EXPECT_EQ(box_texts("File Open Error"),
              (std::vector<std::string>{"Error opening locked.gr: Permission denied\n"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "locked.gr"));

    // A name that cannot be held is named in full, not cut.
    recorded.clear();
    const std::string long_name = std::string(120, 'n') + ".gr";
    gear::write_gear_data_file(GearParameters, long_name.c_str(), "");
    EXPECT_EQ(
        box_texts("File Open Error"),
        (std::vector<std::string>{"Error opening " + long_name +
                                  ": the name has 123 characters, more than the 99 a file name "
                                  "may have\n"}));
}

// gear.cfg is read after the data file is saved: saving onto it, by its name or through a link,
// is refused and the user's tooth proportions stay as they were.
TEST_F(DataFile, SavingOntoTheGearCfgTheRunReadsIsRefused) {
    const std::string proportions = "; the user's own tooth proportions\n";
    write_text(dir.path() / "gear.cfg", proportions);
    std::filesystem::create_symlink("gear.cfg", dir.path() / "mine.gr");
    for (const char* name : {"gear.cfg", "mine.gr"}) {
        SCOPED_TRACE(name);
        recorded.clear();
        gear::write_gear_data_file(GearParameters, name, "");
        EXPECT_EQ(box_texts("File Open Error"),
                  (std::vector<std::string>{
                      std::string("The data file \"") + name +
                      "\" is the same file as \"gear.cfg\", which this run reads; it is left as "
                      "it was. Choose another name for the data file."}));
        EXPECT_EQ(read_text(dir.path() / "gear.cfg"), proportions);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "mine.gr"));
}

// A data file saved through a symbolic link writes the file the link points to and keeps the
// link; a device is written in place and stays a device.
TEST_F(DataFile, SavingThroughALinkOrOntoADeviceKeepsWhatIsThere) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.path() / "real");
    write_text(dir.path() / "real" / "kept.gr", "NUM_TEETH 99\n");
    fs::create_symlink("real/kept.gr", dir.path() / "link.gr");
    fs::create_symlink("/dev/null", dir.path() / "null.gr");
    gear::write_gear_data_file(GearParameters, "link.gr", "");
    gear::write_gear_data_file(GearParameters, "null.gr", "");
    EXPECT_TRUE(recorded.boxes().empty());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.gr"));
    EXPECT_EQ(read_text(dir.path() / "real" / "kept.gr"), default_gear_text);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "null.gr"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        names.push_back(entry.path().lexically_relative(dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.gr", "null.gr", "real", "real/kept.gr"}));
}

TEST_F(DataFile, WriteErrorIsShownAndThePreviousFileStays) {
    write_text(dir.path() / "keep.gr", "NUM_TEETH 99\n");
    for (long budget : {0L, 40L, 200L}) {
        SCOPED_TRACE(budget);
        recorded.clear();
        host::faults::fail_writes_after(budget);
        gear::write_gear_data_file(GearParameters, "keep.gr", "");
        host::faults::reset();
        EXPECT_EQ(box_texts("Data file error"),
                  (std::vector<std::string>{"Error writing keep.gr: No space left on device\n"}));
        EXPECT_EQ(read_text(dir.path() / "keep.gr"), "NUM_TEETH 99\n");
    }
    // No temporary file is left behind beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Switches LC_NUMERIC to a locale whose decimal mark is a comma: an installed one, else one made
// with localedef in `dir`. Returns false when neither is possible.
bool use_decimal_comma_locale(const test_support::TempDir& dir) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
    }
    const std::string made = dir.file("locales");
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + made + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::filesystem::create_directories(made);
    if (std::system(command.c_str()) != 0) return false;
    ::setenv("LOCPATH", made.c_str(), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return switched;
}

TEST_F(DataFile, NumbersUseAPointWhateverTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (!use_decimal_comma_locale(dir)) GTEST_SKIP() << "no locale with a decimal comma";
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 2.5);
    EXPECT_STREQ(comma, "2,5");  // the locale is in force for the process

    gear::write_gear_data_file(GearParameters, "comma.gr", "");
    const std::string written = read_text(dir.path() / "comma.gr");
    ASSERT_EQ(read("DIAMETRAL_PITCH 2.5\n"), 0);
    const double pitch = GearParameters.diametral_pitch;
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_EQ(written, default_gear_text);
    EXPECT_EQ(pitch, 2.5);
}

// ---------------------------------------------------------------------------------------------
// The shipped examples are in the writer's own layout and hold what their names say.

struct ExampleCase {
    const char* name;
    double pitch;
    double pressure_angle;
    int layer;
    int color;
};

TEST_F(DataFile, ShippedExamplesAreInTheWrittenLayout) {
    const ExampleCase cases[] = {
        {"gear1.gr", 2.0, 20.0, 0, 13},
        {"gear-14_5deg.gr", 4.0, 14.5, 0, 13},
        {"gear-fine-pitch.gr", 32.0, 20.0, 0, 13},
        {"gear-layer5.gr", 3.0, 20.0, 5, 12},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = read_text(source_path(std::string("examples/") + c.name));
        ASSERT_FALSE(text.empty());
        gear::reset_module_state_for_testing();
        GearParameters.shaved = 0;
        GearParameters.whole_gear = 0;
        ASSERT_EQ(read(text, c.name), 0);
        EXPECT_TRUE(recorded.boxes().empty());
        EXPECT_EQ(GearParameters.diametral_pitch, c.pitch);
        EXPECT_EQ(GearParameters.pressure_angle, c.pressure_angle);
        EXPECT_EQ(GearParameters.layer, c.layer);
        EXPECT_EQ(GearParameters.color, c.color);

        gear::write_gear_data_file(GearParameters, "again.gr", "");
        EXPECT_EQ(read_text(dir.path() / "again.gr"), text);
    }
}

}  // namespace
