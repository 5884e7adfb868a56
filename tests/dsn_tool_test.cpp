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

struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error together
};

ToolRun run_dsn(const std::string& arguments, const std::filesystem::path& where) {
    std::string command =
        "cd '" + where.string() + "' && '" + COGMAKER_BIN_DIR "/dsn' " + arguments + " 2>&1";
    ToolRun r;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    test_support::write_text(path, std::string(bytes.begin(), bytes.end()));
}

class DsnTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(COGMAKER_BIN_DIR "/dsn")) GTEST_SKIP() << "dsn not built";
    }
    test_support::TempDir dir;
};

TEST_F(DsnTool, InfoListsEachGapWithItsTwoRecordsAndExitsOneWhenOpen) {
    DsnBytes b;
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
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("outline: closed\ntangent-continuous: no (4 corners)"),
              std::string::npos)
        << r.output;
}

TEST_F(DsnTool, CutShortFileIsReportedWithItsOffset) {
    DsnBytes b;
    b.square(1);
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
    EXPECT_EQ(r.output.rfind("<?xml", 0), 0u) << r.output;

    EXPECT_EQ(run_dsn("dxf circle.dsn", dir.path()).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "circle.dxf"));

    r = run_dsn("dxf circle.dsn -o no-such-dir/circle.dxf", dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("cannot write no-such-dir/circle.dxf"), std::string::npos) << r.output;
}

}  // namespace
