// The JSON dump of a design file: one object per line with the fixed keys, and doubles that read
// back to the same bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dsn/json.hpp"
#include "dsn/reader.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;

// A newline at the end of the text adds no empty line, so the number of lines equals the number of
// objects.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DsnJson, EveryRecordIsOneObjectWithItsFieldsUnderTheirNames) {
    DsnBytes file(0, "a \"quoted\"\ttext");
    file.layer_name(5, 13, "Gear")
        .point({1, 2, 3}, 5, 13)
        .line({0, 0}, {0.1, 1.0 / 3.0}, 5, 13)
        .arc({0, 0}, -1, {1, 0}, 0.5, 2.5, 5, 13)
        .spline({{{0, 0}, {1, 0}, 0.25}, {{1, 1}, {0, 1}, 0.25}}, 5, 13);

    const auto lines = lines_of(dsn::to_json_lines(file.parse()));
    ASSERT_EQ(lines.size(), 6u);
    // The length is taken from the builder, as it changes with the texts in the header.
    EXPECT_EQ(lines[0], "{\"kind\": \"header\", \"version\": 1, \"length\": " +
                            std::to_string(file.header_length) +
                            ", \"producer\": \"Cogmaker\", \"producer_version\": \"Version 4.00\", "
                            "\"text1\": \"a \\\"quoted\\\"\\u0009text\", \"text2\": \"\"}");
    EXPECT_EQ(lines[1],
              "{\"kind\": \"layer_name\", \"type\": 6, \"flags\": 0, \"layer\": 5, \"color\": 13, "
              "\"extra\": 0, \"name\": \"Gear\"}");
    EXPECT_EQ(lines[2],
              "{\"kind\": \"point\", \"type\": 1, \"flags\": 0, \"layer\": 5, \"color\": 13, "
              "\"extra\": 0, \"point\": [1, 2, 3]}");
    // Numbers are written with as many digits as they need: 0.1 stays short, while a third takes
    // sixteen digits.
    EXPECT_EQ(lines[3],
              "{\"kind\": \"line\", \"type\": 2, \"flags\": 0, \"layer\": 5, \"color\": 13, "
              "\"extra\": 0, \"start\": [0, 0, 0], \"end\": [0.1, 0.3333333333333333, 0]}");
    EXPECT_EQ(lines[4],
              "{\"kind\": \"arc\", \"type\": 3, \"flags\": 0, \"layer\": 5, \"color\": 13, "
              "\"extra\": 0, \"center\": [0, 0, 0], \"normal\": [0, 0, -1], \"begin_vector\": "
              "[1, 0, 0], \"angle\": 0.5, \"radius\": 2.5}");
    EXPECT_EQ(lines[5],
              "{\"kind\": \"spline\", \"type\": 4, \"flags\": 0, \"layer\": 5, \"color\": 13, "
              "\"extra\": 0, \"node_count\": 2, \"spline_type\": 1, \"start_parameter\": 0, "
              "\"end_parameter\": 1, \"nodes\": [{\"point\": [0, 0, 0], \"tangent\": [1, 0, 0], "
              "\"h\": 0.25}, {\"point\": [1, 1, 0], \"tangent\": [0, 1, 0], \"h\": 0.25}]}");
}

TEST(DsnJson, DoublesReadBackToTheSameBits) {
    // The list includes values that a careless format would lose: negative zero, a number with no
    // short decimal form, and the smallest positive double.
    const double values[] = {1.0 / 3.0, 5.499169378045605, 1e-300,
                             -0.0,      6.02214076e23,     4.9406564584124654e-324};
    for (const double v : values) {
        SCOPED_TRACE(v);
        DsnBytes file;
        // v is the first coordinate because strtod below starts right after the bracket and stops
        // at the comma, so x is the number compared.
        file.point({v, -v, v * 3});
        const std::string json = dsn::to_json_lines(file.parse());
        const auto at = json.find("\"point\": [");
        // The test has to stop here if the key is not found, since the pointer below is computed
        // from this position.
        ASSERT_NE(at, std::string::npos);
        const char* text = json.c_str() + at + std::strlen("\"point\": [");
        char* end = nullptr;
        const double back = std::strtod(text, &end);
        // Compared as bytes because 0.0 == -0.0 holds, so an ordinary comparison would not notice
        // a lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << json;
    }
}

// A file of many records read record by record gives the same lines as the whole drawing; cut
// short in its last record, the lines of every whole record before it, then the error.
TEST(DsnJson, LinesReadRecordByRecordMatchTheWholeDrawingUpToAFault) {
    DsnBytes file;
    for (int k = 0; k < 3000; ++k) {
        file.line({k / 7.0, 1}, {k / 3.0, 2}, 1, 13).arc({0, 0}, 1, {1, 0}, 0.5, 1 + k, 1, 13);
    }
    const std::string whole = dsn::to_json_lines(file.parse());
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes = file.bytes;
        // The last record is an arc, which ends in two 8-byte reals. Dropping 10 bytes removes the
        // radius and part of the angle, so the file ends inside that record.
        if (cut) bytes.resize(bytes.size() - 10);
        dsn::SpanSource source(bytes);
        dsn::RecordReader reader(source);
        std::string text;
        bool failed = false;
        {
            // The inner block ends the writer's life before text is compared, so anything it still
            // writes when destroyed is counted.
            dsn::TextOut out(text);
            try {
                // The exception is caught while the writer still exists, so the lines written
                // before the fault are kept.
                dsn::write_json_lines(reader, out);
            } catch (const dsn::FormatError&) {
                failed = true;
            }
        }
        EXPECT_EQ(failed, cut);
        // The start of the last object. The text before it holds the header and 5999 of the 6000
        // records, with the newline of the last one kept, which is what the cut file must give.
        const std::size_t last = whole.rfind("{\"kind\"");
        EXPECT_EQ(text, cut ? whole.substr(0, last) : whole);
    }
}

}  // namespace
