// Tests of the host services: environment and DSNPath, the option scanner, file opening and the
// temporary-file guarantee, fault injection, the design-file header, messages, the file-name
// library and the vector functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/front_end.hpp"
#include "host/host.hpp"
#include "host/vector_functions.hpp"

namespace {

namespace fs = std::filesystem;
using host::RecordingFrontEnd;
using ::testing::HasSubstr;

// Binary mode returns line ends, null bytes and control characters unchanged, which the header
// test needs. A file that cannot be opened reads as an empty string, so compare with text that is
// not empty when its existence matters.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces whatever the file held. The stream's destructor flushes and closes it, so the contents
// are on disk when the function returns.
void write_all(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Lists every entry, leftover temporary files included, which is how the tests notice them.
// Directory iteration has no defined order, so the names are sorted to compare equal to a fixed
// list.
std::vector<std::string> directory_entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh temporary directory as DSNPath, a recording front end and disarmed faults.
class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/cogmaker-host-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Faults are process-wide settings reached through free functions, so they are cleared
        // here as well as in TearDown: a fault armed by one test must not hit the next one's opens
        // or writes.
        host::faults::reset();
        use_path(dir_.string());
    }

    void TearDown() override {
        // Streams a test left open are closed while their folder still exists. The folder is
        // removed after that, and a failure to remove it does not fail the test.
        host::close_host_files();
        host::faults::reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Hands the path over as environment text. The temporary string lives until the call returns.
    // A test may call this again to switch to another path.
    void use_path(const std::string& path) { host::init_host_env(("DSNPath=" + path).c_str()); }

    // Clears both outputs first, so what a test sees in them after a failed open comes from that
    // call. The previous stream is forgotten but not closed: a test that still needs it must save
    // the pointer before opening again.
    int open(const std::string& name, const char* ext, const char* mode, int flags) {
        stream_ = nullptr;
        std::memset(name_out_, 0, sizeof name_out_);
        return host::open_host_file(&stream_, name_out_, name.c_str(), "DSNPath", ext, mode, flags);
    }

    fs::path dir_;
    // The recorder must be declared before scoped_, which is built from it: members are
    // constructed in order of declaration and destroyed in reverse, so the recorder outlives the
    // object that refers to it.
    RecordingFrontEnd recorder_;
    host::ScopedFrontEnd scoped_{recorder_};
    std::FILE* stream_ = nullptr;
    // Room for 99 characters and the terminating null, the limit that the name tests below check.
    char name_out_[100] = {};
};

TEST_F(HostFiles, CompletesNamesByFlags) {
    struct Case {
        const char* name;
        const char* ext;
        int flags;
        const char* expected;
    };
    // With flags 0 an extension in the name wins over the default; with flags 3 the given
    // extension replaces it. The pair "gear1.gr" with 0 and with 3 shows the difference:
    // "gear1.gr" against "gear1.dsn".
    const Case cases[] = {
        {"gear1", "dsn", 0, "gear1.dsn"},     // no extension: the default is added
        {"gear1.gr", "dsn", 0, "gear1.gr"},   // the user's own extension stays
        {"gear1.gr", "dsn", 3, "gear1.dsn"},  // named after another file: replaced
        {"gear1", "dsn", 3, "gear1.dsn"},
        {"a.b.gr", "dsn", 3, "a.b.dsn"},       // only the last extension is replaced
        {".hidden", "dsn", 0, ".hidden.dsn"},  // a leading dot starts no extension
        {"gear.cfg", "cfg", 3, "gear.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" flags ") + std::to_string(c.flags));
        ASSERT_EQ(open(c.name, c.ext, "wb", c.flags), 0) << host::last_open_error();
        EXPECT_STREQ(name_out_, c.expected);
        // The target is the final name, known while the stream is still open and its bytes go to a
        // temporary file.
        EXPECT_EQ(host::host_file_target(stream_), (dir_ / c.expected).string());
        ASSERT_EQ(host::close_host_file(stream_), 0);
        EXPECT_TRUE(fs::exists(dir_ / c.expected));
    }
}

TEST_F(HostFiles, NameWithDirectoryPartIgnoresThePath) {
    fs::create_directory(dir_ / "sub.d");
    const std::string name = (dir_ / "sub.d" / "gear1").string();
    // The path now names a folder that was not created, so the open can succeed only if the folder
    // in the name itself is used.
    use_path((dir_ / "elsewhere").string());
    ASSERT_EQ(open(name, "dsn", "wb", 0), 0) << host::last_open_error();
    EXPECT_EQ(std::string(name_out_), name + ".dsn");  // the dot of "sub.d" is no extension
    ASSERT_EQ(host::close_host_file(stream_), 0);
    EXPECT_TRUE(fs::exists(dir_ / "sub.d" / "gear1.dsn"));
}

TEST_F(HostFiles, LooksUpAlongThePath) {
    const fs::path a = dir_ / "a", b = dir_ / "b";
    fs::create_directory(a);
    fs::create_directory(b);
    write_all(b / "only_b.gr", "b");
    write_all(a / "both.gr", "a");
    write_all(b / "both.gr", "b");
    // The double colon leaves an empty entry in the middle of the path; the search must still get
    // from the first folder to the second.
    use_path(a.string() + "::" + b.string());

    ASSERT_EQ(open("only_b", "gr", "rt", 0), 0);
    EXPECT_STREQ(name_out_, "only_b.gr");  // without the directory it was found in
    EXPECT_EQ(host::host_file_target(stream_), (b / "only_b.gr").string());
    EXPECT_EQ(host::close_host_file(stream_), 0);

    // Both folders hold this file, and the earlier one on the path wins.
    ASSERT_EQ(open("both.gr", "gr", "rt", 0), 0);
    EXPECT_EQ(host::host_file_target(stream_), (a / "both.gr").string());
    host::discard_host_file(stream_);

    // The file exists in the second folder, yet a write does not search for it. Discarding the
    // stream afterwards drops the output without creating the target.
    ASSERT_EQ(open("only_b.gr", "gr", "wb", 0), 0);  // writing: the first directory
    EXPECT_EQ(host::host_file_target(stream_), (a / "only_b.gr").string());
    host::discard_host_file(stream_);

    // Earlier opens were recorded too, so the list is emptied to leave just the failing one. That
    // open adds one event and no box: the name as it was given, without the extension, the mode as
    // caption and a status other than zero.
    recorder_.clear();
    EXPECT_NE(open("missing", "gr", "rt", 0), 0);
    EXPECT_EQ(stream_, nullptr);
    EXPECT_EQ(host::last_open_error(), "No such file or directory");
    ASSERT_EQ(recorder_.events.size(), 1u);
    EXPECT_EQ(recorder_.events[0].kind, RecordingFrontEnd::Kind::open);
    EXPECT_EQ(recorder_.events[0].text, "missing");
    EXPECT_EQ(recorder_.events[0].caption, "rt");
    EXPECT_NE(recorder_.events[0].status, 0);
}

// Along the path, what is not a readable plain file is passed over for the next folder; when
// nothing usable is found the reason names what was passed over, and a folder of the path that
// is not there is named.
TEST_F(HostFiles, ReadingPassesOverWhatIsNotAPlainFile) {
    const fs::path a = dir_ / "a", b = dir_ / "b";
    // The first folder on the path holds a directory called gear.cfg, which matches the name but
    // cannot be read as a file.
    fs::create_directories(a / "gear.cfg");
    fs::create_directory(b);
    write_all(b / "gear.cfg", "cfg");
    use_path(a.string() + ":" + b.string());
    ASSERT_EQ(open("gear.cfg", "cfg", "rt", 3), 0) << host::last_open_error();
    EXPECT_EQ(host::host_file_target(stream_), (b / "gear.cfg").string());
    host::discard_host_file(stream_);

    // With the usable file gone, the directory passed over becomes the reason: errno is EISDIR and
    // the text gives its full path, where a bare "not found" would puzzle a user who can see the
    // name there.
    fs::remove(b / "gear.cfg");
    EXPECT_NE(open("gear.cfg", "cfg", "rt", 3), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(host::last_open_error(), (a / "gear.cfg").string() + ": Is a directory");

    // Neither folder can supply the file now, and the message adds the one that does not exist,
    // which points to a wrong DSNPath.
    use_path((dir_ / "gone").string() + ":" + b.string());
    EXPECT_NE(open("gear.cfg", "cfg", "rt", 3), 0);
    EXPECT_EQ(host::last_open_error(),
              "No such file or directory (no folder " + (dir_ / "gone").string() + ")");
}

TEST_F(HostFiles, RefusesCompletedNamesOver99Characters) {
    // The limit applies to the completed name: 95 + 4 = 99 characters fit, 96 + 4 = 100 do not.
    // Both names fit the 100-byte buffer before the extension is added.
    const std::string fits(95, 'g');  // + ".dsn" = 99
    const std::string too_long(96, 'g');
    char buffer[100];
    // The same buffer as name and name_out, as the design-file opener passes it.
    std::snprintf(buffer, sizeof buffer, "%s", fits.c_str());
    std::FILE* stream = nullptr;
    ASSERT_EQ(host::open_host_file(&stream, buffer, buffer, "DSNPath", "dsn", "wb", 0), 0);
    EXPECT_EQ(std::string(buffer), fits + ".dsn");
    EXPECT_EQ(host::close_host_file(stream), 0);

    std::snprintf(buffer, sizeof buffer, "%s", too_long.c_str());
    // The stream pointer still holds the value of the first open, so finding nullptr afterwards
    // proves that the failing call reset it.
    EXPECT_NE(host::open_host_file(&stream, buffer, buffer, "DSNPath", "dsn", "wb", 0), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(host::last_open_error(), "the name \"" + too_long +
                                           ".dsn\" has 100 characters, more than the 99 a file "
                                           "name may have");
    EXPECT_EQ(std::strlen(buffer), 99u);  // shown cut, never opened cut
    // Just the file of the accepted name is there, so the refused open left neither a shortened
    // name nor a temporary file behind.
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{fits + ".dsn"});
}

TEST_F(HostFiles, WritesThroughATemporaryFileRenamedWhenComplete) {
    write_all(dir_ / "gear1.dsn", "old");
    ASSERT_EQ(open("gear1.dsn", "dsn", "wb", 0), 0);
    std::fputs("new contents", stream_);
    // Without the flush the text could still sit in the stream's buffer, and the old contents
    // would prove nothing about where the bytes go.
    std::fflush(stream_);
    EXPECT_EQ(read_all(dir_ / "gear1.dsn"), "old");  // untouched until complete
    EXPECT_EQ(directory_entries(dir_).size(), 2u);   // the temporary beside it
    ASSERT_EQ(host::close_host_file(stream_), 0);
    EXPECT_EQ(read_all(dir_ / "gear1.dsn"), "new contents");
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"gear1.dsn"});
}

// A design file is many small records: they are gathered in the stream's buffer and reach the
// file in large writes, not one system call each.
TEST_F(HostFiles, WriteStreamGathersSmallRecords) {
    ASSERT_EQ(open("gear1", "dsn", "wb", 0), 0);
    const std::string record(52, 'r');
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), stream_), record.size());
    // fstat asks for the size through the stream's own descriptor and does not flush, so it shows
    // what has really been written. Zero here means the buffer holds at least 2000 * 52 = 104000
    // bytes.
    struct stat written {};
    ASSERT_EQ(::fstat(::fileno(stream_), &written), 0);
    EXPECT_EQ(written.st_size, 0);  // 104000 bytes, all still in the buffer
    ASSERT_EQ(host::close_host_file(stream_), 0);
    EXPECT_EQ(fs::file_size(dir_ / "gear1.dsn"), 2000u * record.size());
}

// A process may end with a write stream still open. The C library flushes it on the way out,
// after static objects are destroyed, so the stream's buffer must outlive them: what was written
// reaches the temporary file intact, and the target stays as it was.
TEST_F(HostFiles, ExitWithAnOpenWriteStreamFlushesAnIntactBuffer) {
    write_all(dir_ / "gear1.dsn", "old");
    // The statement runs in a child process, whose files the parent can inspect afterwards.
    // std::exit skips the fixture's TearDown, so nothing closes the stream before the C library
    // does. Code 2 marks a failed open, which would otherwise look like a clean exit.
    EXPECT_EXIT(
        {
            if (open("gear1", "dsn", "wb", 0) != 0) std::exit(2);
            std::fputs("unfinished", stream_);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(dir_ / "gear1.dsn"), "old");
    const std::vector<std::string> names = directory_entries(dir_);
    // The target and one temporary file. The temporary's name is not part of the contract, so the
    // loop takes whichever entry is not the target.
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        if (name != "gear1.dsn") {
            EXPECT_EQ(read_all(dir_ / name), "unfinished") << name;
        }
    }
}

TEST_F(HostFiles, FailedWriteLeavesTheOldFile) {
    write_all(dir_ / "gear1.dsn", "old");
    // Armed before the open with a limit of 4, far below the 5000 bytes written, so the output
    // cannot be completed.
    host::faults::fail_writes_after(4);
    ASSERT_EQ(open("gear1", "dsn", "wb", 0), 0);
    const std::string text(5000, 'x');
    // The result is not checked: the bytes may merely have been buffered at this point. The
    // failure has to be reported by the close.
    std::fwrite(text.data(), 1, text.size(), stream_);
    // Cleared so that the ENOSPC checked below must have been set by the close and is not left
    // over from the write.
    errno = 0;
    EXPECT_EQ(host::close_host_file(stream_), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_all(dir_ / "gear1.dsn"), "old");
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"gear1.dsn"});
}

TEST_F(HostFiles, FailsTheNthOpen) {
    // The count starts when the fault is armed: open 1 succeeds, open 2 fails with EACCES and open
    // 3 succeeds again, so the fault strikes once and is not a lasting state.
    host::faults::fail_nth_open(2);
    EXPECT_EQ(open("one", "dsn", "wb", 0), 0);
    EXPECT_NE(open("two", "dsn", "wb", 0), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(host::last_open_error(), "Permission denied");
    EXPECT_EQ(open("three", "dsn", "wb", 0), 0);
    // Streams "one" and "three" are still open here. Neither was completed, so closing them this
    // way must leave the folder empty.
    host::close_host_files();
    EXPECT_TRUE(directory_entries(dir_).empty());
}

TEST_F(HostFiles, CloseHostFilesKeepsNothingOfUnfinishedWrites) {
    write_all(dir_ / "old.dsn", "old");
    write_all(dir_ / "gear.cfg", "cfg");
    ASSERT_EQ(open("gear.cfg", "cfg", "rt", 3), 0);
    // Saved because the next open overwrites stream_.
    std::FILE* config = stream_;
    // Two unfinished writes cover both outcomes: "old" has a target whose contents must survive,
    // and "new" has none, so no new.dsn may appear.
    ASSERT_EQ(open("old", "dsn", "wb", 0), 0);
    std::fputs("half", stream_);
    ASSERT_EQ(open("new", "dsn", "wb", 0), 0);
    std::fputs("half", stream_);
    host::close_host_files();
    EXPECT_EQ(host::host_file_target(config), "");  // no longer tracked
    EXPECT_EQ(read_all(dir_ / "old.dsn"), "old");
    EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"gear.cfg", "old.dsn"}));
}

TEST_F(HostFiles, NewFilesGetPlainPermissionsAndReplacedFilesKeepTheirs) {
    // The umask can be read only by setting it, so it is changed for a moment and put back by the
    // next line.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(open("fresh", "dsn", "wb", 0), 0);
    ASSERT_EQ(host::close_host_file(stream_), 0);
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "fresh.dsn").c_str(), &info), 0);
    // A file that did not exist gets what an ordinary create would give: with a mask of 022 that
    // is 0666 & ~022 = 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    // Writing goes through a new file that takes the old one's place, so the mode has to be
    // carried over. 0640 differs from the 0644 a new file gets under the common mask 022.
    write_all(dir_ / "kept.dsn", "old");
    ::chmod((dir_ / "kept.dsn").c_str(), 0640);
    ASSERT_EQ(open("kept", "dsn", "wb", 0), 0);
    ASSERT_EQ(host::close_host_file(stream_), 0);
    ASSERT_EQ(::stat((dir_ / "kept.dsn").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(HostFiles, OpenErrorsAreReportedWithTheirReason) {
    struct Case {
        const char* name;
        const char* mode;
        std::string reason;
    };
    fs::create_directory(dir_ / "folder.dsn");
    const Case cases[] = {
        {"", "wb", "no file name given"},
        // Named with the DSNPath folder it was found in.
        {"folder.dsn", "wb", (dir_ / "folder.dsn").string() + " is a folder"},
        {"nowhere/gear1", "wb", "the folder nowhere does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The opens are recorded as well, so the recorder is emptied for each case; the count of
        // boxes below then belongs to this case's report.
        recorder_.clear();
        ASSERT_NE(open(c.name, "dsn", c.mode, 0), 0);
        EXPECT_EQ(host::last_open_error(), c.reason);
        // Opening shows no box itself. The report is a separate call that takes the name and adds
        // the reason kept from the last failed open, so it has to come before another open.
        host::report_host_file_error(name_out_);
        ASSERT_EQ(recorder_.boxes().size(), 1u);
        EXPECT_EQ(recorder_.boxes()[0].caption, "File Open Error");
        EXPECT_THAT(recorder_.boxes()[0].text, HasSubstr(c.reason));
        EXPECT_THAT(recorder_.boxes()[0].text, HasSubstr(name_out_));
    }
}

TEST_F(HostFiles, DesignHeaderBytes) {
    ASSERT_EQ(open("header", "dsn", "wb", 0), 0);
    ASSERT_EQ(host::write_design_header("", "", "Cogmaker", "Version 4.00", stream_), 0);
    ASSERT_EQ(host::close_host_file(stream_), 0);
    // Each literal with null bytes is given its length, because a string built from a plain C
    // string would stop at the first null. The pieces add up to 8 + 2 + 2 + 2 + 8 + 2 + 12 + 4 =
    // 40 bytes.
    const std::string expected = std::string("CMKDSN\x1A\n", 8) + std::string("\x01\x00", 2) +
                                 std::string("\x28\x00", 2) + std::string("\x08\x00", 2) +
                                 "Cogmaker" + std::string("\x0C\x00", 2) + "Version 4.00" +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(read_all(dir_ / "header.dsn"), expected);
    EXPECT_EQ(expected.size(), 40u);

    write_all(dir_ / "readonly.dsn", "");
    // The file is opened for reading, so the C library refuses the write and the function must
    // return -1 instead of reporting success.
    ASSERT_EQ(open("readonly", "dsn", "rb", 0), 0);  // a stream that cannot be written
    EXPECT_EQ(host::write_design_header("", "", "Cogmaker", "Version 4.00", stream_), -1);
}

TEST(HostEnvironment, DsnPathFromTextThenVariableThenCurrentDirectory) {
    const char* saved = std::getenv("DSNPath");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable. This test changes the environment of the whole process, so it restores
    // it at the end.
    const std::string saved_value = saved != nullptr ? saved : "";
    // Shows the tidying of a path: the blanks around "/b", the empty entry after the last colon
    // and the carriage return are dropped, leaving "/a:/b".
    host::init_host_env("OTHER=1\nDSNPath=/a: /b :\r\n");
    EXPECT_EQ(host::dsn_path(), "/a:/b");
    ::setenv("DSNPath", "/from/variable", 1);
    host::init_host_env("OTHER=1");
    EXPECT_EQ(host::dsn_path(), "/from/variable");
    ::unsetenv("DSNPath");
    // With no text and the variable unset, the current directory is the last resort. An empty
    // value, tried next, leads to the same result.
    host::init_host_env(nullptr);
    EXPECT_EQ(host::dsn_path(), ".");
    host::init_host_env("DSNPath=");
    EXPECT_EQ(host::dsn_path(), ".");
    // If the variable did not exist before, nothing is set and it stays removed by the unsetenv
    // above.
    if (saved != nullptr) ::setenv("DSNPath", saved_value.c_str(), 1);
}

// One result of the scanner: the code returned and the value fetched with it. The defaulted
// comparison lets whole vectors of results be compared at once.
struct Option {
    int code;
    std::string value;
    bool operator==(const Option&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a mismatch readably;
// without it a failed comparison would show raw bytes.
void PrintTo(const Option& o, std::ostream* out) {
    *out << "{" << (o.code < 0 ? std::string("-1") : std::string(1, char(o.code))) << ", \""
         << o.value << "\"}";
}

// Runs the scanner to its end. The arguments are the environment text and the complete option text
// as one string, so splitting it into words is the scanner's work. In "s:i:D$" the letters s and i
// take a value, D takes none, and $ is the code returned for a plain word.
std::vector<Option> scan(const std::string& text) {
    std::string env = "DSNPath=.";
    std::vector<char*> argv = {env.data(), const_cast<char*>(text.c_str())};
    host::init_host_env(argv[0]);
    std::vector<Option> result;
    for (int code; (code = host::get_option(2, argv.data(), "s:i:D$")) != -1;) {
        int slot = -1;
        const char* value = nullptr;
        host::fetch_option_values(&slot, &value);
        // The text is copied into a string before the next get_option call. A null value could not
        // be turned into a string, so the scanner has to supply an empty one for options without a
        // value.
        result.push_back({code, value});
        // The cases expect at most two results, so stopping at 21 cannot hide a difference; it
        // turns an endless loop into a failed comparison.
        if (result.size() > 20) break;  // a scanner that never ends
    }
    return result;
}

TEST(HostOptionScanner, SplitsWordsAndFindsValues) {
    struct Case {
        const char* text;
        std::vector<Option> expected;
    };
    // The codes come back in the order of the text. In the row with "hi", read without the C++
    // escapes, the text is "say \"hi\"" a\b: a backslash before a quote keeps that quote as a
    // character, while the one in a\b stays a backslash.
    const Case cases[] = {
        {"", {}},
        {"gear1.gr out.dsn", {{'$', "gear1.gr"}, {'$', "out.dsn"}}},
        {"  a\t b  ", {{'$', "a"}, {'$', "b"}}},
        {"-D", {{'D', ""}}},
        {"gear1.gr -D", {{'$', "gear1.gr"}, {'D', ""}}},
        {"-s 5 gear1.gr", {{'s', "5"}, {'$', "gear1.gr"}}},
        {"-s5 -i7", {{'s', "5"}, {'i', "7"}}},
        {"-Ds5", {{'D', ""}, {'s', "5"}}},  // grouped letters; a value ends the word
        {"-Dx", {{'D', ""}, {'x', ""}}},    // an unknown letter comes back as itself
        {"-s", {{'s', ""}}},                // a value missing at the end
        {"-$", {{'?', ""}}},
        {"\"my gear.gr\" -D", {{'$', "my gear.gr"}, {'D', ""}}},
        {"dir/\"a b\".gr", {{'$', "dir/a b.gr"}}},
        {"\"-D\"", {{'$', "-D"}}},                        // quoted: a plain word
        {"-- -D", {{'$', "-D"}}},                         // after "--" every word is plain
        {"--odd.gr -D", {{'$', "--odd.gr"}, {'D', ""}}},  // no option letter is '-'
        {"-D-", {{'D', ""}, {'-', ""}}},
        {"-", {{'$', "-"}}},
        {"\"say \\\"hi\\\"\" a\\b", {{'$', "say \"hi\""}, {'$', "a\\b"}}},
        {"\"open", {{'$', "open"}}},  // an unclosed quote runs to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scan(c.text), c.expected);
    }
}

TEST(HostOptionScanner, InitialisingRestartsTheScan) {
    std::string env = "DSNPath=.";
    std::string text = "a b";
    char* argv[] = {env.data(), text.data()};
    host::init_host_env(argv[0]);
    EXPECT_EQ(host::get_option(2, argv, "D$"), '$');
    // Without the restart the next call would return the second word, "b".
    host::init_host_env(argv[0]);
    const char* value = nullptr;
    int slot = 0;
    EXPECT_EQ(host::get_option(2, argv, "D$"), '$');
    host::fetch_option_values(&slot, &value);
    EXPECT_STREQ(value, "a");
    // The word "b" has not been read yet and argv still holds it, but a count of 1 says that there
    // is no option text, so the scan ends.
    EXPECT_EQ(host::get_option(1, argv, "D$"), -1);  // no option text
}

TEST(HostMessages, LinesAreBuiltInFullAndGoToTheFrontEnd) {
    RecordingFrontEnd recorder;
    host::ScopedFrontEnd scoped(recorder);
    // Longer than a typical fixed line buffer, so a message that was cut would show up in the
    // comparison below.
    const std::string long_text(5000, 'w');
    host::message_printf("Unknown flag %c", 's');
    host::message_printf("%s|", long_text.c_str());
    host::message_printf("Unable to open %s file.  Exiting.\n", "gear.cfg");
    host::message_printf("two\n\n");
    // One line end at the end of a message is removed, not all of them: "two\n\n" arrives as
    // "two\n". A message without a line end is a line of its own too and is not joined to the
    // next.
    EXPECT_EQ(recorder.lines(),
              (std::vector<std::string>{"Unknown flag s", long_text + "|",
                                        "Unable to open gear.cfg file.  Exiting.", "two\n"}));

    recorder.clear();
    host::create_message_window();
    // The notice also loses its last line end, while the line break inside it and the blank before
    // the end are kept.
    host::notice_printf("%s %s\n%s \n", "TITLE", "Version 4.00", "notice");
    host::show_info_box("corrected");
    host::show_error_box("bad", "Data file error");
    host::show_platform_box("Please enter a number.", "cogmaker.dll");
    host::post_end_message(-1, "Gear generation", "gear1.dsn");
    host::enable_host_window();
    using K = RecordingFrontEnd::Kind;
    const auto& e = recorder.events;
    // Seven calls must give seven events in the order of the calls; the check is fatal because the
    // lines below index up to e[6].
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].kind, K::window);
    EXPECT_EQ(e[1].kind, K::notice);
    EXPECT_EQ(e[1].text, "TITLE Version 4.00\nnotice ");
    EXPECT_EQ(e[2].box, host::BoxKind::info);
    EXPECT_EQ(e[2].caption, "Info");
    EXPECT_EQ(e[3].box, host::BoxKind::error);
    EXPECT_EQ(e[3].caption, "Data file error");
    EXPECT_EQ(e[4].box, host::BoxKind::platform);
    EXPECT_EQ(e[4].caption, "cogmaker.dll");
    EXPECT_EQ(e[5].kind, K::report);
    EXPECT_EQ(e[5].status, -1);
    EXPECT_EQ(e[5].caption, "Gear generation");
    EXPECT_EQ(e[5].text, "gear1.dsn");
    EXPECT_EQ(e[6].kind, K::enable);
}

// What a user of the stand-in host reads: lines and reports on stdout, boxes on stderr.
TEST(HostConsoleFrontEnd, WritesLinesReportsAndBoxes) {
    // The console front end is called directly and not installed, so this tests its output alone,
    // without the host's message functions.
    host::ConsoleFrontEnd console;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    console.message_line("Translation Aborted");
    console.end_report(0, "Gear generation", "gear1.dsn");
    console.end_report(-1, "Gear generation", "gear1.dsn");
    // With no file name the report ends after "failed", without a colon that leads nowhere.
    console.end_report(-1, "Gear generation", "");
    console.box(host::BoxKind::info, "Info", "corrected");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The message window and the boxes go to stderr; stdout carries the end-of-run reports
    // alone, so a script can read the outcome.
    EXPECT_EQ(out,
              "Gear generation succeeded: gear1.dsn\n"
              "Gear generation failed: gear1.dsn\n"
              "Gear generation failed\n");
    EXPECT_EQ(err, "Translation Aborted\nInfo: corrected\n");
}

TEST_F(HostFiles, PromptFileNameCopiesTheChoiceOrDismisses) {
    char name[100] = "start.gr";
    // The three answers are used up in this order by the three prompts below: a choice, a
    // dismissal and a name of 100 characters.
    recorder_.script_prompt("chosen.gr");
    recorder_.script_prompt(std::nullopt);
    recorder_.script_prompt(std::string(100, 'n'));
    // The description and the pattern each end with a null, and the literal's own null follows as
    // the end of the list.
    const char filter[] = "Gear Data files\0*.gr\0";
    ASSERT_EQ(host::prompt_file_name("DSNPath", filter, name, sizeof name, 1, 0, nullptr), 0);
    EXPECT_STREQ(name, "chosen.gr");
    // The name passed in is offered as the starting text, although the buffer holds the choice by
    // now: the event kept "start.gr".
    ASSERT_EQ(recorder_.events.size(), 1u);
    EXPECT_EQ(recorder_.events[0].caption, "DSNPath");
    EXPECT_EQ(recorder_.events[0].text, "start.gr");
    EXPECT_EQ(recorder_.events[0].status, 1);

    // A dismissal is reported by a result other than zero and leaves the name from the previous
    // prompt in place.
    EXPECT_NE(host::prompt_file_name("DSNPath", filter, name, sizeof name, 2, 0, nullptr), 0);
    EXPECT_STREQ(name, "chosen.gr");
    EXPECT_NE(host::prompt_file_name("DSNPath", filter, name, sizeof name, 2, 0, nullptr), 0);
    EXPECT_STREQ(name, "chosen.gr");  // never cut
    // One box after both failures: it complains about the long name, so a dismissal passes without
    // a message.
    ASSERT_EQ(recorder_.boxes().size(), 1u);
    EXPECT_THAT(recorder_.boxes()[0].text,
                HasSubstr("has 100 characters, more than the 99 a file name may have"));
}

// The filter texts reach the front end as pairs.
TEST(HostFileNames, PromptPassesTheFilter) {
    // Overrides the prompt to keep the filter list as the host built it, and dismisses so that no
    // name is needed.
    struct Capture : RecordingFrontEnd {
        std::vector<std::string> filter;
        std::optional<std::string> prompt_file(const host::FilePrompt& prompt) override {
            filter = prompt.filter;
            return std::nullopt;
        }
    } capture;
    host::ScopedFrontEnd scoped(capture);
    char name[100] = "";
    // The host must read past the nulls inside the literal: it yields two strings, the description
    // and its pattern, and the empty string after them ends the list.
    host::prompt_file_name("DSNPath", "DSN files\0*.dsn\0", name, sizeof name, 2, 0, nullptr);
    EXPECT_EQ(capture.filter, (std::vector<std::string>{"DSN files", "*.dsn"}));
}

// Blanks and tabs alone count as no name. The function promises just zero or not zero, so the
// positive case is not compared with a fixed value.
TEST(HostFileNames, FileNameGiven) {
    EXPECT_EQ(host::file_name_given(""), 0);
    EXPECT_EQ(host::file_name_given(" \t "), 0);
    EXPECT_NE(host::file_name_given(" a "), 0);
}

// `count` times the letter "ä", two bytes each in UTF-8.
std::string umlauts(int count) {
    // Lets a test have fewer characters than the limit and still exceed it in bytes: 50 letters
    // make 100 bytes.
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xC3\xA4";
    return text;
}

TEST_F(HostFiles, SetOutputFileChecksBothNames) {
    struct Case {
        std::string data_file;
        std::string dsn_file;
        const char* complaint;  // nullptr: accepted
    };
    const std::string missing_dir = (dir_ / "missing" / "gear1").string();
    // When the output name is empty it is derived from the data name, and the derived name is
    // checked too: 49 two-byte letters are 98 bytes and fit, but with ".dsn" they make 53
    // characters in 102 bytes. The message mentions bytes when the two counts differ; 97 plain
    // letters give 97 + 4 = 101 either way.
    const Case cases[] = {
        {"gear1.gr", "", nullptr},
        {"gear1.gr", "out.dsn", nullptr},
        {"", (dir_ / "out").string(), nullptr},
        {std::string(100, 'd'), "out.dsn", "has 100 characters, more than the 99"},
        {"gear1.gr", std::string(97, 'o'), "has 101 characters, more than the 99"},  // + ".dsn"
        // The limit counts bytes: 50 letters of two bytes each do not fit.
        {"", umlauts(50) + ".dsn",
         "has 54 characters (104 bytes), more than the 99 bytes a file name may have."},
        {umlauts(49), "", "has 53 characters (102 bytes), more than the 99 bytes"},  // + ".dsn"
        {"gear1.gr", missing_dir, "does not exist"},
        {missing_dir + ".gr", "", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_file + " / " + c.dsn_file);
        recorder_.clear();
        // The function gets copies so that the lines below can show that it only checks: neither
        // name is completed or shortened, whether accepted or refused.
        std::string data = c.data_file, dsn = c.dsn_file;
        const int result = host::set_output_file(data, "DSNPath", dsn, "dsn");
        EXPECT_EQ(data, c.data_file);
        EXPECT_EQ(dsn, c.dsn_file);
        if (c.complaint == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(recorder_.boxes().empty());
        } else {
            EXPECT_NE(result, 0);
            // One complaint for each refused pair; the user is not shown a second box for the
            // other name.
            ASSERT_EQ(recorder_.boxes().size(), 1u);
            EXPECT_EQ(recorder_.boxes()[0].caption, "Error");
            EXPECT_THAT(recorder_.boxes()[0].text, HasSubstr(c.complaint));
        }
    }
}

TEST(HostVectorFunctions, ArithmeticWorksInPlace) {
    double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, out[3];
    host::vec_cross(out, a, b);
    EXPECT_THAT(out, ::testing::ElementsAre(0, 0, 1));
    double t[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    // The result overwrites the first operand, so the components must be computed before any is
    // stored. Storing t[0] = 1 first would turn the second component into 0 * 0 - 1 * 1 = -1
    // instead of 0.
    host::vec_cross(t, t, z);  // a quarter turn clockwise in the XY plane
    EXPECT_THAT(t, ::testing::ElementsAre(1, 0, 0));
    double p[3] = {1, 1, 0}, q[3] = {4, 5, 0};
    host::vec_between(out, p, q);
    EXPECT_THAT(out, ::testing::ElementsAre(3, 4, 0));
    EXPECT_DOUBLE_EQ(host::point_distance(p, q), 5.0);
    EXPECT_DOUBLE_EQ(host::vec_length(out), 5.0);
    // The sum is written over its first operand: (1, 1, 0) + (4, 5, 0) = (5, 6, 0), which the
    // scaling below then negates in place.
    host::vec_add(p, p, q);
    EXPECT_THAT(p, ::testing::ElementsAre(5, 6, 0));
    host::vec_scale(p, -1.0);
    EXPECT_THAT(p, ::testing::ElementsAre(-5, -6, 0));
    // The vector is still (3, 4, 0) from above, with length 5. ElementsAre compares exactly, so
    // each component has to be divided by the length: multiplying 3 by a rounded 0.2 gives a
    // double slightly above 0.6.
    host::vec_normalize(out);
    EXPECT_THAT(out, ::testing::ElementsAre(0.6, 0.8, 0));
    double zero[3] = {0, 0, 0};
    // A vector of length zero has no direction and must stay as it is; dividing by its length
    // would turn each component into NaN.
    host::vec_normalize(zero);
    EXPECT_THAT(zero, ::testing::ElementsAre(0, 0, 0));
}

}  // namespace
