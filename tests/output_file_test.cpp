// The output policy both programs share: where a write goes for plain files, links and loops,
// the removal of an unfinished temporary file when a signal ends the process, and writes that
// fail where a signal would end it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/output_file.hpp"
#include "base/signal_cleanup.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, WritesAPlainFileThroughAHiddenTemporaryBesideIt) {
    TempDir dir;
    write_text(dir.path() / "out.dsn", "old");
    base::OutputFile file;
    const int fd = file.open(dir.file("out.dsn"));
    ASSERT_GE(fd, 0) << file.reason();
    EXPECT_FALSE(file.in_place());
    EXPECT_EQ(fs::path(file.temporary()).parent_path(), dir.path());
    EXPECT_EQ(fs::path(file.temporary()).filename().string().rfind(".out.dsn.", 0), 0u);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(read_text(dir.path() / "out.dsn"), "old");  // untouched until finished
    ASSERT_EQ(file.finish(), 0);
    EXPECT_EQ(read_text(dir.path() / "out.dsn"), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dsn"});
}

// Replacing a file gives its name the new contents and leaves any other name of the old file
// (a hard link) with the old ones, as a rename over it does; nothing else is left behind.
TEST(OutputFile, AReplacedFileKeepsItsOtherNamesOnTheOldContents) {
    TempDir dir;
    write_text(dir.path() / "out.dsn", "old");
    ASSERT_EQ(::link(dir.file("out.dsn").c_str(), dir.file("kept.dsn").c_str()), 0);
    base::OutputFile file;
    const int fd = file.open(dir.file("out.dsn"));
    ASSERT_GE(fd, 0) << file.reason();
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    ASSERT_EQ(file.finish(), 0);
    EXPECT_EQ(read_text(dir.path() / "out.dsn"), "new");
    EXPECT_EQ(read_text(dir.path() / "kept.dsn"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.dsn", "out.dsn"}));
}

// A new file gets 0666 less the umask, which is left as it was; a replaced file keeps its
// permissions but never a set-user-ID, set-group-ID or sticky bit.
TEST(OutputFile, PermissionsOfNewAndReplacedFiles) {
    TempDir dir;
    const mode_t old_mask = ::umask(027);
    write_text(dir.path() / "kept.dsn", "old");
    ASSERT_EQ(::chmod(dir.file("kept.dsn").c_str(), 06755), 0);
    for (const char* name : {"new.dsn", "kept.dsn"}) {
        base::OutputFile file;
        const int fd = file.open(dir.file(name));
        ASSERT_GE(fd, 0) << file.reason();
        ::close(fd);
        ASSERT_EQ(file.finish(), 0);
    }
    EXPECT_EQ(::umask(old_mask), mode_t{027});
    struct stat made {
    }, kept{};
    ASSERT_EQ(::stat(dir.file("new.dsn").c_str(), &made), 0);
    ASSERT_EQ(::stat(dir.file("kept.dsn").c_str(), &kept), 0);
    EXPECT_EQ(made.st_mode & 07777, mode_t{0640});
    EXPECT_EQ(kept.st_mode & 07777, mode_t{0755});
}

TEST(OutputFile, ALinkLoopIsRefused) {
    TempDir dir;
    ASSERT_EQ(::symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.file("b").c_str()), 0);
    base::OutputFile file;
    EXPECT_LT(file.open(dir.file("a")), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(file.reason(), std::strerror(ELOOP));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "b"}));
}

// The handler removes the recorded temporary file, then the process ends by that very signal;
// the file that was to be replaced stays as it was.
TEST(OutputFile, AnInterruptingSignalRemovesTheTemporaryFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        write_text(dir.path() / "out.svg", "old");
        EXPECT_EXIT(
            {
                base::install_signal_cleanup();
                base::OutputFile file;
                const int fd = file.open(dir.file("out.svg"));
                if (fd < 0 || ::write(fd, "half", 4) != 4) std::_Exit(3);
                ::raise(signal_number);
                std::_Exit(4);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.svg"});
        EXPECT_EQ(read_text(dir.path() / "out.svg"), "old");
    }
}

// A write to a pipe whose reader has gone, or past the size limit, fails with EPIPE or EFBIG
// while the holds last, and the signal it raised never reaches the process; afterwards the
// thread's mask is as it was, and with holds ending out of order it stays held until the last.
TEST(OutputFile, HeldWriteSignalsTurnIntoErrorsAndTheMaskIsRestored) {
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    {
        auto first = std::make_unique<base::HoldWriteSignals>();
        auto second = std::make_unique<base::HoldWriteSignals>();
        first.reset();
        errno = 0;
        EXPECT_EQ(::write(fds[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        second.reset();
    }
    ::close(fds[1]);
    sigset_t pending, after;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(::sigismember(&pending, SIGPIPE), 0);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
        EXPECT_EQ(::sigismember(&after, signal_number), ::sigismember(&before, signal_number));
    }
}

}  // namespace
