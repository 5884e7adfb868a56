// Runs of the dsn tool on hand-built design files: an open outline listed gap by gap with exit
// status 1, a cut-short file with exit status 2, SVG to standard output, and an output that
// cannot be written leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dsn_builder.hpp"
#include "support.hpp"

namespace {

using dsn_test::DsnBytes;

// Checks the tool from outside: a test builds a design file in memory, writes it into the
// fixture's temporary directory, runs the built program there through a shell, and compares the
// exit status and the text caught here. The statuses expected are 0 for success, 1 from info when
// the outline is open or not simple, 2 when the file cannot be read, drawn or written, and 64 for
// wrong options. Because both output streams arrive as one text, messages and a drawing sent to
// standard output are searched alike.
struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// The shell changes into the directory first, so file names in the arguments and in the expected
// messages stay relative. The arguments are not quoted and are split by the shell; the two paths
// stand in single quotes and so must not contain one.
ToolRun run_dsn(const std::string& arguments, const std::filesystem::path& where) {
    std::string command =
        "cd '" + where.string() + "' && '" + COGMAKER_BIN_DIR "/dsn' " + arguments + " 2>&1";
    ToolRun r;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    // Reads to the end of the pipe before closing it: a tool still writing to a closed pipe would
    // be ended by a signal, and its real status lost.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int status = ::pclose(pipe);
    // A shell that did not exit normally gives -1, the same as a pipe that could not be opened, so
    // no expected status can match by chance.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The string is built from a range and so keeps its full length; zero bytes inside the records do
// not end it.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    test_support::write_text(path, std::string(bytes.begin(), bytes.end()));
}

class DsnTool : public ::testing::Test {
  protected:
    // Skipping in SetUp keeps the test body from running, so a build without the tool reports
    // skipped tests instead of failed ones.
    void SetUp() override {
        if (!std::filesystem::exists(COGMAKER_BIN_DIR "/dsn")) GTEST_SKIP() << "dsn not built";
    }
    test_support::TempDir dir;
};

TEST_F(DsnTool, InfoListsEachGapWithItsTwoRecordsAndExitsOneWhenOpen) {
    DsnBytes b;
    // The second line starts 0.001 above the end of the first, while the other three joins
    // coincide exactly. That makes one gap and no loose end. The first record starts at offset 40
    // and a line takes 56 bytes, which puts the second at 96.
    b.line({0, 0}, {1, 0}).line({1, 0.001}, {1, 1}).line({1, 1}, {0, 1}).line({0, 1}, {0, 0});
    write_bytes(dir.path() / "open.dsn", b.bytes);
    ToolRun r = run_dsn("info open.dsn", dir.path());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("outline: open (1 gaps, 0 loose ends, 0 branch points)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  gap of 0.001 between record 0 (line at offset 40) end at (1, 0) "
                            "and record 1 (line at offset 96) start at (1, 0.001)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  line: 4\n"), std::string::npos) << r.output;

    DsnBytes closed;
    closed.square(1);
    write_bytes(dir.path() / "closed.dsn", closed.bytes);
    r = run_dsn("info closed.dsn", dir.path());
    // Corners alone do not change the status: a closed square has four of them and still ends with
    // 0.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("outline: closed\ntangent-continuous: no (4 corners)"),
              std::string::npos)
        << r.output;
}

TEST_F(DsnTool, InfoNamesWhereAClosedOutlineIsNotSimpleAndExitsOne) {
    struct Case {
        const char* name;
        DsnBytes bytes;
        const char* line;
    };
    DsnBytes bow_tie, fold, square;
    bow_tie.line({0, 0}, {2, 2}).line({2, 2}, {2, 0}).line({2, 0}, {0, 2}).line({0, 2}, {0, 0});
    // One Hermite segment along the x axis whose end derivative, five times the chord, makes
    // it run back below its start and up again.
    fold.spline({{{0, 0}, {1, 0}, 1}, {{1, 0}, {5, 0}, 1}}).line({1, 0}, {0, 1});
    // With end derivatives 1 and 5 the segment follows x(t) = t(2t - 1)^2: it rises to 2/27 at t =
    // 1/6, is back at 0 at t = 1/2 and then climbs to 1. These two lines close the ring away from
    // the axis, leaving the fold as the only contact beyond the joins.
    fold.line({0, 1}, {0, 0});
    square.square(1);
    // The cases copy the builders, so every record must be added before this table is made. The
    // bow tie's first and third edges lie on y = x and x + y = 2 and meet at (1, 1); the third
    // record starts at 40 + 2 * 56 = 152.
    const Case cases[] = {
        {"bow tie", bow_tie,
         "simple: no, it crosses itself at (1, 1) in record 0 (line at offset 40) and record 2 "
         "(line at offset 152)\n"},
        {"fold", fold, "simple: no, it turns back along itself at ("},
        {"square", square, "tangent-continuous: no (4 corners)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.path() / "outline.dsn", c.bytes.bytes);
        ToolRun r = run_dsn("info outline.dsn", dir.path());
        EXPECT_NE(r.output.find("outline: closed\n"), std::string::npos) << r.output;
        // The fold's expected text stops at the opening bracket, which leaves the reported point
        // open.
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        // Picked by name, so renaming the square's case would turn its expected status into 1.
        const bool simple = std::string(c.name) == "square";
        if (simple) {
            EXPECT_NE(r.output.find("simple: yes\n"), std::string::npos) << r.output;
        }
        EXPECT_EQ(r.status, simple ? 0 : 1) << r.output;
    }
}

TEST_F(DsnTool, CutShortFileIsReportedWithItsOffset) {
    DsnBytes b;
    b.square(1);
    // Four lines end at 40 + 4 * 56 = 264. Without the last 3 bytes 261 remain, so the fourth
    // record, which starts at 208, has 53 of its 56 bytes.
    b.bytes.resize(b.bytes.size() - 3);
    write_bytes(dir.path() / "cut.dsn", b.bytes);
    for (const char* command : {"dump", "info", "svg", "dxf"}) {
        SCOPED_TRACE(command);
        ToolRun r = run_dsn(std::string(command) + " cut.dsn", dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find("cut.dsn: not a valid design file: offset 208: truncated line "
                                "record: 56 bytes needed, 53 left"),
                  std::string::npos)
            << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cut.svg"));
}

TEST_F(DsnTool, WritesToStandardOutputOrBesideTheFileAndLeavesNothingWhenItCannot) {
    DsnBytes b;
    b.two_arc_circle(1);
    write_bytes(dir.path() / "circle.dsn", b.bytes);
    ToolRun r = run_dsn("svg circle.dsn -o -", dir.path());
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this also shows
    // that no message came before the document.
    EXPECT_EQ(r.output.rfind("<?xml", 0), 0u) << r.output;

    EXPECT_EQ(run_dsn("dxf circle.dsn", dir.path()).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "circle.dxf"));

    // A missing directory makes the write fail for any user, whereas a write-protected one would
    // not stop root.
    r = run_dsn("dxf circle.dsn -o no-such-dir/circle.dxf", dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("cannot write no-such-dir/circle.dxf"), std::string::npos) << r.output;
}

// Header texts are raw bytes: those that XML cannot hold as they stand are written as character
// references, so that the SVG stays a valid document whatever the file holds.
TEST_F(DsnTool, SvgWritesHeaderTextsThatAreNoXmlAsCharacterReferences) {
    struct Case {
        const char* name;
        // A std::string with an explicit length, since the control bytes include a zero that would
        // end a C string early. XML 1.0 forbids most control characters even as references, so
        // those are expected as the visible symbols from U+2400 on: 0x1B becomes U+241B, and 0x7F
        // becomes U+2421.
        std::string producer;
        const char* title;
    } cases[] = {
        {"plain", "Cogmaker", "<title>Cogmaker Version 4.00</title>"},
        {"no UTF-8", "Cog\xff\xfe\xc3", "<title>Cog&#xFF;&#xFE;&#xC3; Version 4.00</title>"},
        {"control bytes", std::string("a\x01\x1b\x7f\0b", 6),
         "<title>a&#x2401;&#x241B;&#x2421;&#x2400;b Version 4.00</title>"},
        {"markup", "<g>&\"", "<title>&lt;g&gt;&amp;&quot; Version 4.00</title>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsnBytes b(0, "", "", c.producer);
        b.two_arc_circle(1);
        write_bytes(dir.path() / "texts.dsn", b.bytes);
        ToolRun r = run_dsn("svg texts.dsn -o -", dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.title), std::string::npos) << r.output;
        for (char ch : r.output) {
            // The cast makes byte 0xFF count as 255 whether or not char is signed, for the range
            // test and for the number printed.
            const auto u = static_cast<unsigned char>(ch);
            ASSERT_TRUE(ch == '\n' || (u >= 0x20 && u < 0x7F)) << int(u) << " in " << r.output;
        }
    }
}

TEST_F(DsnTool, DrawingsWhoseNumbersOverflowAreRefusedBeforeAnythingIsWritten) {
    // The largest double is about 1.8e308. The first case is 2e308 wide, the second scales a
    // tangent of 1e308 by 10, and the arc reaches 1.7e308 + 1e308, although each number stored in
    // the files is finite.
    struct Case {
        const char* name;
        DsnBytes bytes;
    } cases[] = {
        {"extent overflows", DsnBytes{}.line({-1e308, 0}, {1e308, 0})},
        {"control point overflows",
         DsnBytes{}.spline({{{0, 0}, {1e308, 0}, 10}, {{1, 0}, {1, 0}, 1}})},
        {"arc reaches past the largest number", DsnBytes{}.arc({1.7e308, 0}, 1, {1, 0}, 1, 1e308)},
        // Its sides of two units in the last place of its coordinates cannot be told from
        // points: nothing would be drawn.
        {"square too small for its distance from the origin",
         DsnBytes{}
             .line({1e15, 1e15}, {1e15 + 0.25, 1e15})
             .line({1e15 + 0.25, 1e15}, {1e15 + 0.25, 1e15 + 0.25})
             .line({1e15 + 0.25, 1e15 + 0.25}, {1e15, 1e15 + 0.25})
             .line({1e15, 1e15 + 0.25}, {1e15, 1e15})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.path() / "huge.dsn", c.bytes.bytes);
        for (const char* command : {"svg", "dxf", "png"}) {
            SCOPED_TRACE(command);
            ToolRun r = run_dsn(std::string(command) + " huge.dsn", dir.path());
            // Must come before the status check, as a build without PNG support cannot give the
            // expected refusal.
            if (r.output.find("without PNG support") != std::string::npos) continue;
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_NE(r.output.find("dsn: huge.dsn: the drawing is too large to draw"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(r.output.find("inf"), std::string::npos) << r.output;
            EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string("huge.") + command)));
        }
        ToolRun r = run_dsn("svg huge.dsn -o -", dir.path());
        EXPECT_EQ(r.status, 2);
        // Standard output cannot be taken back once written, so the refusal has to come before the
        // opening tag.
        EXPECT_EQ(r.output.find("<svg"), std::string::npos) << r.output;
    }
}

// Radii and join tolerances of drawings far larger than a gear, or far from the origin, are
// worked out without overflow and scaled to what they join: such drawings are closed, their
// radii finite, and they are drawn.
TEST_F(DsnTool, HugeAndFarOffDrawingsAreJoinedAndDrawn) {
    struct Case {
        const char* name;
        DsnBytes bytes;
        const char* info;
        // One path is expected for each record, for instance three for the spline and its two
        // closing lines.
        std::size_t paths;
    } cases[] = {
        {"circle of radius 1e300", DsnBytes{}.two_arc_circle(1e300),
         "outside radius 1e+300 (largest distance from the centre)\n", 2},
        {"unit square at (1e15, 1e15)",
         DsnBytes{}
             .line({1e15, 1e15}, {1e15 + 1, 1e15})
             .line({1e15 + 1, 1e15}, {1e15 + 1, 1e15 + 1})
             .line({1e15 + 1, 1e15 + 1}, {1e15, 1e15 + 1})
             .line({1e15, 1e15 + 1}, {1e15, 1e15}),
         "tangent-continuous: no (4 corners)\n", 4},
        // A spline segment whose tangents are scaled by 1e308 reaches far out and back.
        {"spline with h 1e308",
         DsnBytes{}
             .spline({{{0, 0}, {1, 0}, 1e308}, {{1, 0}, {1, 0}, 1}})
             .line({1, 0}, {0, 1})
             .line({0, 1}, {0, 0}),
         "chains: 1 (1 closed)\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.path() / "huge.dsn", c.bytes.bytes);
        // The status is not compared, because info can end with 1 for a closed outline that turns
        // back along itself.
        ToolRun r = run_dsn("info huge.dsn", dir.path());
        EXPECT_NE(r.output.find("outline: closed\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.info), std::string::npos) << r.output;
        // Matches inside words too, so the report must not contain a word such as "info" either.
        EXPECT_EQ(r.output.find("inf"), std::string::npos) << r.output;
        r = run_dsn("svg huge.dsn -o -", dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        std::size_t paths = 0;
        for (std::size_t at = r.output.find("<path "); at != std::string::npos;
             at = r.output.find("<path ", at + 1)) {
            ++paths;
        }
        EXPECT_EQ(paths, c.paths) << r.output;
    }
}

TEST_F(DsnTool, PiecesOfNoExtentAreLeftOutOfDrawingsAndCounted) {
    // A square with a fillet of radius 0 at one corner and a line of length 0 at another.
    DsnBytes b;
    // Records count from 0: the arc of radius 0 is record 1 and the line from (1, 1) to itself is
    // record 3. Both begin and end on the corner they sit at, so the outline stays closed without
    // them, and four of six records are drawn.
    b.line({0, 0}, {1, 0})
        .arc({1, 0}, 1, {1, 0}, dsn_test::pi / 2, 0)
        .line({1, 0}, {1, 1})
        .line({1, 1}, {1, 1})
        .line({1, 1}, {0, 1})
        .line({0, 1}, {0, 0});
    write_bytes(dir.path() / "points.dsn", b.bytes);
    ToolRun r = run_dsn("info points.dsn", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("left out, having no extent: 2 records, not drawn in SVG or DXF: 1 3\n"),
        std::string::npos)
        << r.output;

    r = run_dsn("svg points.dsn -o -", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    std::size_t paths = 0;
    for (std::size_t at = r.output.find("<path"); at != std::string::npos;
         at = r.output.find("<path", at + 1)) {
        ++paths;
    }
    EXPECT_EQ(paths, 4u);
    EXPECT_EQ(r.output.find(" A 0 0 "), std::string::npos) << r.output;

    r = run_dsn("dxf points.dsn -o -", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("\nARC\n"), std::string::npos);
    std::size_t lines = 0;
    // The line breaks on both sides keep longer names that end in LINE, such as POLYLINE, from
    // being counted.
    for (std::size_t at = r.output.find("\nLINE\n"); at != std::string::npos;
         at = r.output.find("\nLINE\n", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 4u);
    // The seed is the handle after the last entity's: four entities from 1000.
    EXPECT_NE(r.output.find("$HANDSEED\n  5\n1004\n"), std::string::npos);
}

TEST_F(DsnTool, UnitsNameTheDrawingsLengths) {
    DsnBytes b;
    b.square(10);
    write_bytes(dir.path() / "square.dsn", b.bytes);
    // The width stays 11 for every unit, the side of 10 and 1 more for the margins: units label
    // the lengths and do not convert them. The first two rows expect the same text, which fixes
    // inches as the default.
    struct Case {
        const char* units;
        const char* svg_width;
        const char* dxf_units;
    } cases[] = {
        {"", "width=\"11in\"", "$INSUNITS\n 70\n1\n  9\n$MEASUREMENT\n 70\n0\n"},
        {" --units in", "width=\"11in\"", "$INSUNITS\n 70\n1\n  9\n$MEASUREMENT\n 70\n0\n"},
        {" --units mm", "width=\"11mm\"", "$INSUNITS\n 70\n4\n  9\n$MEASUREMENT\n 70\n1\n"},
        {" --units cm", "width=\"11cm\"", "$INSUNITS\n 70\n5\n  9\n$MEASUREMENT\n 70\n1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ToolRun r = run_dsn(std::string("svg square.dsn -o -") + c.units, dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.svg_width), std::string::npos) << r.output;
        r = run_dsn(std::string("dxf square.dsn -o -") + c.units, dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.dxf_units), std::string::npos) << r.output.substr(0, 600);
    }
    // The picture's resolution: 0.9 * 512 pixels over the 10 units of the square.
    struct Picture {
        const char* units;
        // The scale is 460.8 / 10 = 46.08 pixels per unit: 46.08 / 0.0254 gives 1814 for inches,
        // times 1000 gives 46080 for millimetres, and times 100 gives 4608 for centimetres.
        std::uint32_t pixels_per_metre;
    } pictures[] = {{"in", 1814}, {"mm", 46080}, {"cm", 4608}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.units);
        ToolRun r =
            run_dsn(std::string("png square.dsn -o square.png --units ") + p.units, dir.path());
        if (r.output.find("without PNG support") != std::string::npos) break;
        ASSERT_EQ(r.status, 0) << r.output;
        std::string png = test_support::read_text(dir.path() / "square.png");
        std::size_t at = png.find("pHYs");
        ASSERT_NE(at, std::string::npos);
        // Eight bytes of signature, 25 of header chunk (length 4, type 4, data 13, checksum 4) and
        // the 4 length bytes of this chunk stand before its name.
        EXPECT_EQ(at, 8u + 25u + 4u);  // the chunk right after the header chunk
        auto u32 = [&](std::size_t i) {
            std::uint32_t v = 0;
            // Most significant byte first. Without the cast a byte such as 0xB4 in 46080 (0xB400)
            // could be negative and set all the higher bits.
            for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[i + k]);
            return v;
        };
        EXPECT_EQ(u32(at + 4), p.pixels_per_metre);
        EXPECT_EQ(u32(at + 8), p.pixels_per_metre);
        EXPECT_EQ(png[at + 12], 1);  // per metre
    }

    ToolRun r = run_dsn("svg square.dsn --units ft", dir.path());
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.output.find("option --units needs in, mm or cm"), std::string::npos) << r.output;
    // The unit is valid here, but info does not take the option, which counts as wrong usage too.
    EXPECT_EQ(run_dsn("info square.dsn --units mm", dir.path()).status, 64);
}

}  // namespace
