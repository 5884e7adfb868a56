// What the real programs do with the files a user names: devices, pipes and links as outputs,
// outputs that are the run's own inputs, squatters on temporary names, interrupting signals,
// data files that cannot be read, names too long to hold, flags a data file clears and values
// the dialog would refuse. Each case runs cogmaker or dsn in a folder of its own and checks the
// outcome, the message, and that no file changed that should not have.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::source_path;
using test_support::TempDir;
using test_support::write_text;

// The child changes into the case's folder before execv, so COGMAKER_BIN_DIR must be an absolute
// path. A relative one would be looked up in that folder, and every run would end with exit code
// 121.
const std::string cogmaker = COGMAKER_BIN_DIR "/cogmaker";
const std::string dsn = COGMAKER_BIN_DIR "/dsn";
// Eight bytes, none of them zero, so the plain string literal carries them all. is_design_file and
// the pipe tests compare them with the start of what was written.
const std::string design_magic = "CMKDSN\x1A\n";

// The default value is also what run_in returns when it cannot make a pipe: exit code -1 with
// signal 0, which matches no exit code that a case expects (0, 1 or 2).
struct Outcome {
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string output;  // stdout and stderr together
    std::string piped;   // what the program wrote to descriptor 3, when that was a pipe
};

// How a program is started beyond its arguments.
struct RunOptions {
    // Goes through a regular file, so with the default empty text a program that reads its
    // standard input meets the end at once instead of waiting on the terminal of whoever runs the
    // tests.
    std::string input = {};        // its standard input
    // Takes the place of `input` when both are set. A pipe cannot be rewound, which is what makes
    // dsn keep a copy of its input in the file-size case.
    std::string input_file = {};   // else, when named, this file of the folder fed through a pipe
    long file_size_limit = 0;      // the largest file it may write (RLIMIT_FSIZE), 0 for no limit
    bool pipe_on_fd3 = false;      // descriptor 3 is a pipe, read to its end (Outcome::piped)
    // Opened after the change of folder, so a bare name lands in the case's folder. It is created
    // or emptied there, and the case must list it in may_change.
    std::string file_on_fd3 = {};  // else, when named, descriptor 3 is open on this file there
};

// A program that neither ends nor is ended by its test is stopped after this long, so that a
// hang fails its case instead of the whole run.
constexpr unsigned run_time_limit_seconds = 120;

// What a file is, for telling whether it changed: its kind, permissions, and its contents or the
// text of the link.
struct Entry {
    // The whole st_mode, file type bits included, so a link or pipe replaced by a plain file
    // differs here even with equal permissions.
    mode_t mode = 0;
    std::string contents;
    // Owner, link count and times are not part of the comparison: a file rewritten with the same
    // bytes and mode counts as unchanged. The case about owner and group therefore checks those
    // itself.
    bool operator==(const Entry&) const = default;
};

// Maps paths relative to `dir`, such as "real/old.dsn", to what is there; may_change uses the same
// form. Links to folders are not entered, as the iterator does not follow them by default, and a
// folder has an entry of its own with empty contents.
std::map<std::string, Entry> snapshot(const fs::path& dir) {
    std::map<std::string, Entry> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        struct stat info {};
        // lstat describes a link itself, not its target. With stat, a link replaced by a plain
        // file of the same contents would pass as unchanged, and a link to nothing would be left
        // out.
        if (::lstat(item.path().c_str(), &info) != 0) continue;
        Entry entry{info.st_mode, {}};
        // Contents are read from regular files alone: opening a named pipe for reading would wait
        // for a writer, and a device may have no end.
        if (S_ISREG(info.st_mode)) entry.contents = read_text(item.path());
        if (S_ISLNK(info.st_mode)) entry.contents = fs::read_symlink(item.path()).string();
        files[item.path().lexically_relative(dir).string()] = entry;
    }
    return files;
}

// Runs `program` with `args` in `dir`, without a display or a caller's DSNPath. `while_running`
// gets the child's process id while it runs (the reader of a pipe, the sender of a signal).
Outcome run_in(const fs::path& dir, const std::string& program,
               const std::vector<std::string>& args,
               const std::function<void(pid_t)>& while_running = {},
               const RunOptions& options = {}) {
    // A folder apart from `dir`, so that the captured output and the input file do not turn up in
    // the snapshots as files the program made.
    TempDir capture;
    const std::string out_file = capture.file("output");
    const std::string in_file = capture.file("input");
    write_text(in_file, options.input);
    int fd3[2] = {-1, -1};
    // O_CLOEXEC closes the original descriptors at execv, while the copies made by dup2 stay open.
    // Without it the program would hold a second write end, for instance of its own standard
    // input, and would not see the end of that pipe.
    if (options.pipe_on_fd3 && ::pipe2(fd3, O_CLOEXEC) != 0) return {};
    int fed[2] = {-1, -1};
    if (!options.input_file.empty() && ::pipe2(fed, O_CLOEXEC) != 0) return {};
    // The feeder and reader threads start after the fork. The child builds strings and vectors
    // before execv, which could hang on a lock copied from another thread that held it at the
    // fork.
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard output and standard error become copies of this one descriptor and share its
        // file offset, so their texts follow each other in the order written instead of
        // overwriting one another.
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open(in_file.c_str(), O_RDONLY);
        ::dup2(options.input_file.empty() ? in : fed[0], 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // 120 here and 121 after a failed execv mark a failure to start the program, apart from
        // the 0, 1 and 2 that the cases expect. _exit leaves out the exit handlers and the
        // buffered output that the child copied from the test.
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        // Descriptor 3 is replaced after 0, 1 and 2 are set: `out`, `in` or an end of a pipe may
        // itself have been given number 3, and its copy has been taken by now.
        if (options.pipe_on_fd3) ::dup2(fd3[1], 3);
        if (!options.pipe_on_fd3 && !options.file_on_fd3.empty()) {
            ::dup2(::open(options.file_on_fd3.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 3);
        }
        // A write past this limit raises SIGXFSZ, which by default ends the process. The cases
        // expect the message "File too large" and an ordinary exit code, so the programs have to
        // get past that signal. The limit holds for the captured output file as well.
        if (options.file_size_limit > 0) {
            const rlim_t limit = static_cast<rlim_t>(options.file_size_limit);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        ::alarm(run_time_limit_seconds);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DSNPath");
        // argv will point into these strings, so `words` must be complete before the first pointer
        // is taken: a later insertion could move them.
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    Outcome outcome;
    std::thread feeder;
    // The parent gives up its read end first. While it stayed open, a program that left early
    // would not cause EPIPE, and the feeder could block for good on a full pipe.
    if (!options.input_file.empty()) {
        ::close(fed[0]);
        // The file is read here, in the calling thread, before the feeder starts. Writing needs a
        // thread of its own because a file larger than the pipe's buffer blocks the writer until
        // the program reads on, and this thread must go on to wait for the child.
        feeder = std::thread([fd = fed[1], bytes = read_text(dir / options.input_file)] {
            // A program that stops reading early gives this thread EPIPE, not the test SIGPIPE.
            sigset_t pipe_signal;
            ::sigemptyset(&pipe_signal);
            ::sigaddset(&pipe_signal, SIGPIPE);
            ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            // A write to a pipe may take part of the bytes, so `done` moves on by what was taken.
            // An empty file skips the loop, and the close that follows gives the program its end
            // of input at once.
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    std::thread reader;
    // The parent's write end must be closed, or read would not return 0 after the program has
    // ended and the join below would hang.
    if (options.pipe_on_fd3) {
        ::close(fd3[1]);
        // The lambda holds a reference to `outcome`, so the thread has to be joined before this
        // function returns. While it runs, `piped` belongs to it alone; the caller's thread fills
        // the other members.
        reader = std::thread([&outcome, fd = fd3[0]] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                outcome.piped.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        });
    }
    // Called before waitpid, so the process id stays reserved for this child even if it has
    // already ended: a signal sent by the callback cannot reach an unrelated process.
    if (while_running) while_running(child);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Joined after the child has ended, which closes its ends of the pipes: the reader then meets
    // the end of the data, and a feeder still writing gets an error. Both threads can finish.
    if (reader.joinable()) reader.join();
    if (feeder.joinable()) feeder.join();
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    // A program stopped by the alarm shows here as SIGALRM with exit_code still -1, so the
    // comparison of exit codes fails its case.
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.output = read_text(out_file);
    return outcome;
}

// The hidden temporary files of unfinished writes, ".NAME.XXXXXX".
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    // Looks at the folder itself and not below it; a temporary file left in a subfolder is caught
    // by the recursive snapshot instead.
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        // The last seven characters are a dot and six more. In ".big.dsn.a1B2c3", 15 characters
        // long, position 15 - 7 = 8 is the second dot. The shortest name that passes has 9
        // characters, one of them for NAME.
        if (name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.') {
            found.push_back(name);
        }
    }
    return found;
}

// rfind with position 0 can match at the start alone, so this is a prefix test that does not
// search the rest of a large file. It says nothing about whether the file is complete.
bool is_design_file(const fs::path& path) { return read_text(path).rfind(design_magic, 0) == 0; }

// The members are public because the setups in the table are lambdas outside the class that get
// the fixture by reference. One fixture object serves the whole table, so its state has to be put
// back between the cases by the loop itself.
class SafeFiles : public ::testing::Test {
  public:
    // Called by the test framework once for each test, and again by the loop over the cases after
    // it has emptied the folder.
    void SetUp() override {
        write_text(dir_.path() / "gear1.gr", read_text(source_path("examples/gear1.gr")));
    }
    // cogmaker's host options: the case's folder first, then the shipped gear.cfg.
    std::vector<std::string> host(std::vector<std::string> options) const {
        // The "." means the case's folder, since run_in changes into it. The options of the case
        // come last, so a case can add a second --dsn-path; the one with the folder nowhere relies
        // on the later value being used.
        std::vector<std::string> args = {"--dsn-path", ".:" + source_path("data")};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    fs::path path(const std::string& name) const { return dir_.path() / name; }
    // Set by a case's setup that cannot make its files here (a device, without the right to
    // make one): the case is passed over, saying why.
    std::string cannot_run_;
    // A design file of the example gear, made once for the dsn cases.
    void make_design(const std::string& name) {
        // The design is made during setup, ahead of the snapshot, so it counts as a file that was
        // there before. A failed ASSERT leaves this helper alone, and the calling setup goes on.
        const Outcome made = run_in(dir_.path(), cogmaker, host({"gear1.gr", name}));
        ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    // A data file of a gear whose design file is large (about 2.4 MB), and, when named, that
    // design file: large enough to fill a pipe and pass a file-size limit.
    void make_big_gear(const std::string& design = "") {
        write_text(path("big.gr"), "Num_teeth 3000\nDiametral_pitch 2\nPressure_angle 20\n");
        // Without a name the data file is all that is made, for cases where the large write is the
        // very thing under test.
        if (design.empty()) return;
        const Outcome made = run_in(dir_.path(), cogmaker, host({"big.gr", design}));
        ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    // A program that reads the first `bytes` of the named pipe and leaves, closing it: the
    // writer's next write finds no reader. Reaped after the case.
    void read_pipe_briefly(const std::string& name, std::size_t bytes) {
        // The pipe is made before the fork, so it exists by the time either the helper or the
        // program under test opens it.
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0644), 0);
        const std::string fifo = path(name).string();
        const pid_t reader = ::fork();
        if (reader == 0) {
            ::alarm(run_time_limit_seconds);
            // Opening for reading waits until a writer opens the pipe. The alarm set above ends
            // the helper if none comes, so the wait for it after the case cannot last for good.
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            char buffer[64];
            std::size_t got = 0;
            // Asks for no more than is still missing: with `bytes` 10 and 4 already read, the next
            // read takes at most 6. A request above 64 stops at the size of the buffer.
            while (got < bytes && got < sizeof buffer) {
                const ssize_t n = ::read(fd, buffer + got, std::min(bytes, sizeof buffer) - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        helpers_.push_back(reader);
    }
    // Processes started by setups and still to be waited for. The loop clears the list after each
    // wait, so that a process id is not waited for again once the system may have given it to
    // another process.
    std::vector<pid_t> helpers_;

    // One folder for all cases of the table, emptied and filled again for each of them.
    TempDir dir_;
};

// The rows fill these members in order, so a new member belongs at the end with a default, as the
// last three have; otherwise the existing rows would shift or fail to compile.
struct Case {
    const char* what;
    std::function<void(SafeFiles&)> setup;  // makes the files of the case
    bool with_dsn;                          // runs dsn (else cogmaker with the host options)
    std::vector<std::string> args;
    int exit_code;
    // Looked for anywhere in the joined output. An empty text is found at position 0, so it passes
    // for whatever output there is.
    std::string message;                         // a text the output must hold ("" for none)
    // These names are taken out of both snapshots. A listed file that does not appear is therefore
    // not noticed by the comparison; `check` has to look at it.
    std::vector<std::string> may_change;         // files that may change or appear; all others stay
    // Runs after the snapshots are compared, so running dsn on the results here cannot disturb the
    // comparison.
    std::function<void(const fs::path&)> check;  // further checks of the files afterwards
    RunOptions options = {};                     // how the program is started
    std::string absent = {};                     // a text the output must not hold ("" for none)
    std::function<void(const Outcome&)> check_outcome = {};  // further checks of the outcome
};

// The target is stored as given and need not exist. A relative target counts from the folder of
// the link, not from the current folder of the test.
void symlink_to(const std::string& target, const fs::path& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

TEST_F(SafeFiles, EachCaseEndsAsItMustAndChangesOnlyWhatItShould) {
    const std::string long_output = std::string(96, 'a') + ".dsn";  // 100 characters
    const std::string long_data = std::string(117, 'd') + ".gr";    // 120 characters
    const Case cases[] = {
        {"a character device as output is written in place",
         [](SafeFiles& t) {
             if (::mknod(t.path("nulldev.dsn").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 // Only root may make a device; the links to /dev/null and /dev/full below
                 // still show a device written in place.
                 ASSERT_EQ(errno, EPERM);
                 // Tells the loop to pass over this case. With another error than EPERM the ASSERT
                 // above leaves the lambda before this line, and the case runs on with a failure
                 // already noted.
                 t.cannot_run_ = "no right to make a device";
             }
         },
         false,
         {"gear1.gr", "nulldev.dsn"},
         0,
         "Gear generation succeeded: nulldev.dsn",
         {},
         {}},
        {"a device named without an extension is written as named",
         [](SafeFiles& t) { symlink_to("/dev/null", t.path("nullout")); },
         false,
         {"gear1.gr", "nullout"},
         0,
         "Gear generation succeeded: nullout",
         {},
         {}},
        {"a temporary file that cannot be made names its folder",
         {},
         false,
         {"gear1.gr", "/proc/w.dsn"},
         1,
         "Unable to open file \"/proc/w.dsn\": cannot create a temporary file in the folder "
         "/proc: ",
         {},
         {}},
        {"a link to a full device: the write error is told, nothing replaced",
         [](SafeFiles& t) { symlink_to("/dev/full", t.path("full.dsn")); },
         false,
         {"gear1.gr", "full.dsn"},
         1,
         "Unable to write the design file full.dsn: No space left on device",
         {},
         {}},
        {"a link as output: its target is written, the link stays",
         [](SafeFiles& t) {
             // The link is not listed in may_change, so it must still be a link with the same text
             // afterwards. A temporary file left beside the target in "real" would show up in the
             // snapshot too.
             fs::create_directory(t.path("real"));
             write_text(t.path("real/old.dsn"), "old");
             symlink_to("real/old.dsn", t.path("out.dsn"));
         },
         false,
         {"gear1.gr", "out.dsn"},
         0,
         "succeeded: out.dsn",
         {"real/old.dsn"},
         [](const fs::path& dir) { EXPECT_TRUE(is_design_file(dir / "real/old.dsn")); }},
        {"a link to a file not yet there: the file is made where it points",
         [](SafeFiles& t) { symlink_to("made.dsn", t.path("out.dsn")); },
         false,
         {"gear1.gr", "out.dsn"},
         0,
         "succeeded: out.dsn",
         {"made.dsn"},
         [](const fs::path& dir) { EXPECT_TRUE(is_design_file(dir / "made.dsn")); }},
        {"the data file as output",
         {},
         false,
         {"gear1.gr", "gear1.gr"},
         1,
         "The design file \"gear1.gr\" is the same file as \"gear1.gr\", which this run reads",
         {},
         {}},
        {"a hard link of the data file as output",
         [](SafeFiles& t) { fs::create_hard_link(t.path("gear1.gr"), t.path("twin.gr")); },
         false,
         {"gear1.gr", "twin.gr"},
         1,
         "is the same file as \"gear1.gr\"",
         {},
         {}},
        {"a link to the data file as output",
         [](SafeFiles& t) { symlink_to("gear1.gr", t.path("link.dsn")); },
         false,
         {"gear1.gr", "link.dsn"},
         1,
         "is the same file as \"gear1.gr\"",
         {},
         {}},
        {"the gear.cfg the run reads as output",
         [](SafeFiles& t) {
             // The case's folder comes first on the search path, so this copy is the gear.cfg the
             // run reads, and thus one of its inputs, rather than the shipped file.
             write_text(t.path("gear.cfg"), read_text(source_path("data/gear.cfg")));
         },
         false,
         {"gear1.gr", "gear.cfg"},
         1,
         "\"gear.cfg\" is the same file as \"gear.cfg\"",
         {},
         {}},
        {"a design file named gear.cfg where there is none: it would stand in for the shipped "
         "one",
         {},
         false,
         {"gear1.gr", "gear.cfg"},
         1,
         "The design file \"gear.cfg\" would be written as gear.cfg, the name of the tooth "
         "proportions that every run looks up; nothing is written.",
         {},
         {}},
        {"a link to a gear.cfg not yet there as output",
         [](SafeFiles& t) { symlink_to("gear.cfg", t.path("cfg.dsn")); },
         false,
         {"gear1.gr", "cfg.dsn"},
         1,
         "The design file \"cfg.dsn\" would be written as gear.cfg",
         {},
         {}},
        {"a design file found as gear.cfg is told for what it is",
         [](SafeFiles& t) {
             // Made under another name and then renamed, because cogmaker refuses to write a
             // design file as gear.cfg, as the cases above check.
             t.make_design("made.dsn");
             fs::rename(t.path("made.dsn"), t.path("gear.cfg"));
         },
         false,
         {"gear1.gr", "out.dsn"},
         1,
         "The configuration file ./gear.cfg is a design file, not tooth proportions. Exiting.",
         {},
         {}},
        {"a binary file found as gear.cfg is told for what it is",
         [](SafeFiles& t) {
             // The literal is split because a hex escape takes every hex digit that follows, and
             // the E would join it. The length 8 is given because the last byte is zero, where a
             // plain C string would end.
             write_text(t.path("gear.cfg"), std::string("\x7F"
                                                        "ELF\2\1\1\0",
                                                        8));
         },
         false,
         {"gear1.gr", "out.dsn"},
         1,
         "The configuration file ./gear.cfg holds binary bytes, not tooth proportions. Exiting.",
         {},
         {}},
        {"a data file that is not there: no design file",
         [](SafeFiles& t) { write_text(t.path("gaer1.dsn"), "previous"); },
         false,
         {"gaer1.gr"},
         1,
         "Cannot read data file gaer1.gr: No such file or directory",
         {},
         {}},
        {"a folder as data file",
         [](SafeFiles& t) { fs::create_directory(t.path("x.gr")); },
         false,
         {"./x.gr"},
         1,
         "Cannot read data file ./x.gr: Is a directory",
         {},
         {}},
        {"a data-file name too long to hold",
         {},
         false,
         {long_data},
         1,
         "\" has 120 characters, more than the 99 a file name may have.",
         {},
         {}},
        {"a data-file name that its extension makes too long",
         {},
         false,
         {std::string(97, 'd')},
         1,
         "Cannot read data file " + std::string(97, 'd') + ": the name \"" + std::string(97, 'd') +
             ".gr\" has 100 characters, more than the 99 a file name may have",
         {},
         {}},
        {"a design-file name that the data file's name makes too long",
         [](SafeFiles& t) {
             // 96 characters and ".gr" make 99, which still fits, so the data file is read. With
             // ".dsn" the name comes to 100, and the run fails at the design file instead.
             write_text(t.path(std::string(96, 'e') + ".gr"), read_text(t.path("gear1.gr")));
         },
         false,
         {std::string(96, 'e') + ".gr"},
         1,
         "Unable to open file \"" + std::string(96, 'e') + ".gr\": the name \"" +
             std::string(96, 'e') +
             ".dsn\" has 100 characters, more than the 99 a file name may have",
         {},
         {}},
        {"a design-file name too long to hold",
         {},
         false,
         {"gear1.gr", long_output},
         1,
         "The file name \"" + long_output + "\" has 100 characters",
         {},
         {}},
        {"flags a data file clears: one unshaved tooth",
         [](SafeFiles& t) { write_text(t.path("one.gr"), "Shaved 0\nWhole_gear 0\n"); },
         false,
         {"one.gr"},
         0,
         "succeeded: one.dsn",
         {"one.dsn"},
         [](const fs::path& dir) {
             // Eight records are one tooth: the whole example gear of 20 teeth has 160. The count
             // shows that Whole_gear 0 took effect, which the success message alone would not.
             const Outcome info = run_in(dir, dsn, {"info", "one.dsn"});
             EXPECT_NE(info.output.find("records: 8\n"), std::string::npos) << info.output;
         }},
        {"a negative backlash from a data file",
         [](SafeFiles& t) { write_text(t.path("bl.gr"), "Backlash -0.5\n"); },
         false,
         {"bl.gr"},
         1,
         "Error: Backlash is -0.5. Please enter a number between 0.000000000000000 and "
         "100000000.000000000000000.",
         {},
         {}},
        {"a pitch of 0 from a data file",
         [](SafeFiles& t) { write_text(t.path("dp.gr"), "Diametral_pitch 1e-300\n"); },
         false,
         {"dp.gr"},
         1,
         "Error: Diametral pitch of the gear is not given.",
         {},
         {}},
        {"a negative pitch from a data file",
         [](SafeFiles& t) { write_text(t.path("neg.gr"), "Diametral_pitch -2\n"); },
         false,
         {"neg.gr"},
         1,
         "Error: Diametral pitch is -2. It must be at least 0.00000001.",
         {},
         {}},
        {"an infinite pitch from a data file",
         [](SafeFiles& t) { write_text(t.path("inf.gr"), "Diametral_pitch inf\n"); },
         false,
         {"inf.gr"},
         1,
         "Error: Diametral pitch is inf. Please enter a number.",
         {},
         {}},
        {"a layer out of range from a data file",
         [](SafeFiles& t) { write_text(t.path("l.gr"), "Layer 256\n"); },
         false,
         {"l.gr"},
         1,
         "Error: Layer is 256. Please enter an integer between 0 and 255.",
         {},
         {}},
        {"a colour beyond the dialog's list from a data file",
         [](SafeFiles& t) { write_text(t.path("c.gr"), "Color 16\n"); },
         false,
         {"c.gr"},
         1,
         "Error: Color is 16. Please enter an integer between 0 and 15.",
         {},
         {}},
        {"a colour of a list with none chosen",
         [](SafeFiles& t) { write_text(t.path("c.gr"), "Color -1\n"); },
         false,
         {"c.gr"},
         1,
         "Error: Color is -1. Please enter an integer between 0 and 15.",
         {},
         {}},
        {"a profile shift out of range from a data file",
         [](SafeFiles& t) { write_text(t.path("x.gr"), "Profile_shift 1.6\n"); },
         false,
         {"x.gr"},
         1,
         "Error: Profile shift is 1.6. Please enter a number between -1.000000000000000 and "
         "1.500000000000000.",
         {},
         {}},
        {"a tip shortening out of range from a data file",
         [](SafeFiles& t) { write_text(t.path("t.gr"), "Tip_shortening -0.1\n"); },
         false,
         {"t.gr"},
         1,
         "Error: Tip shortening is -0.1. Please enter a number between 0.000000000000000 and "
         "1.000000000000000.",
         {},
         {}},
        {"a data file that names both kinds of part",
         [](SafeFiles& t) { write_text(t.path("k.gr"), "Rack\nInternal_gear\n"); },
         false,
         {"k.gr"},
         1,
         "Cannot read data file k.gr: it sets both Internal_gear and Rack, and a gear can be "
         "only one of them",
         {},
         {}},
        {"a design file named after the data file names itself when it cannot be opened",
         [](SafeFiles&) {},
         false,
         {"--dsn-path", "nowhere:.:" + source_path("data"), "gear1.gr"},
         1,
         "Unable to open file \"gear1.dsn\": the folder nowhere does not exist",
         {},
         {}},
        {"a folder that does not exist is named",
         [](SafeFiles&) {},
         false,
         {"gear1.gr", "nowhere/out.dsn"},
         1,
         "\"nowhere/out.dsn\": the folder nowhere does not exist",
         {},
         {}},
        {"a folder named gear.cfg first on the path is passed over",
         [](SafeFiles& t) { fs::create_directory(t.path("gear.cfg")); },
         false,
         {"gear1.gr", "out.dsn"},
         0,
         "succeeded: out.dsn",
         {"out.dsn"},
         {}},
        {"a loaded module does not write a later gear over an earlier call's design file",
         [](SafeFiles& t) { write_text(t.path("g40.gr"), "Num_teeth 40\n"); },
         false,
         {"--stdin"},
         1,
         "Gear generation failed\n",  // the last run's, which names no file it did not write
         {"o_a.dsn", "g40.dsn"},
         [](const fs::path& dir) {
             // The first call wrote 20 teeth of 8 records, 160 in all, and the second 40 teeth,
             // 320. Had the second call kept the name o_a.dsn, that file would hold 320 records.
             // The third call fails and gives the exit code 1.
             EXPECT_NE(run_in(dir, dsn, {"info", "o_a.dsn"}).output.find("records: 160\n"),
                       std::string::npos);
             EXPECT_NE(run_in(dir, dsn, {"info", "g40.dsn"}).output.find("records: 320\n"),
                       std::string::npos);
         },
         {.input = "gear1.gr o_a.dsn\ng40.gr\nmissing.gr\n"},
         "failed: o_a.dsn"},
        {"a pipe whose reader leaves early: the write fails, the run says so",
         [](SafeFiles& t) {
             // Makes the data file alone, as the run under test does the writing. Its 2.4 MB do
             // not fit in the pipe's buffer, so the program is still writing when the helper
             // leaves after ten bytes.
             t.make_big_gear();
             t.read_pipe_briefly("p.dsn", 10);
         },
         false,
         {"big.gr", "p.dsn"},
         1,
         "Unable to write the design file p.dsn: Broken pipe",
         {},
         {}},
        {"dsn: a pipe whose reader leaves early",
         [](SafeFiles& t) {
             // The design file has to be complete before the run, since here the SVG made from it
             // is what goes into the pipe.
             t.make_big_gear("big.dsn");
             t.read_pipe_briefly("p.svg", 10);
         },
         true,
         {"svg", "big.dsn", "-o", "p.svg"},
         2,
         "dsn: cannot write p.svg: Broken pipe",
         {},
         {}},
        {"a pipe that no program reads is refused, not waited for",
         [](SafeFiles& t) { ASSERT_EQ(::mkfifo(t.path("q.dsn").c_str(), 0644), 0); },
         false,
         {"gear1.gr", "q.dsn"},
         1,
         "Unable to open file \"q.dsn\": no program is reading the pipe q.dsn",
         {},
         {}},
        {"dsn: a pipe that no program reads",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             ASSERT_EQ(::mkfifo(t.path("q.svg").c_str(), 0644), 0);
         },
         true,
         {"svg", "g.dsn", "-o", "q.svg"},
         2,
         "dsn: cannot write q.svg: no program is reading the pipe q.svg",
         {},
         {}},
        {"a file-size limit: the write fails, no temporary file is left",
         [](SafeFiles& t) {
             t.make_big_gear();
             // may_change is empty, so the snapshots check both that this text survives and that
             // no temporary file is left after the write stops at 100000 bytes.
             write_text(t.path("big.dsn"), "previous design");
         },
         false,
         {"big.gr", "big.dsn"},
         1,
         "Unable to write the design file big.dsn: File too large",
         {},
         {},
         {.file_size_limit = 100000}},
        {"dsn: a file-size limit",
         [](SafeFiles& t) { t.make_big_gear("big.dsn"); },
         true,
         {"svg", "big.dsn", "-o", "big.svg"},
         2,
         "dsn: cannot write big.svg: File too large",
         {},
         {},
         {.file_size_limit = 100000}},
        {"dsn: a file-size limit while it keeps a copy of a piped input",
         [](SafeFiles& t) { t.make_big_gear("big.dsn"); },
         true,
         {"svg", "/dev/stdin", "-o", "in.svg"},
         2,
         "dsn: cannot keep a copy of /dev/stdin to read it again: File too large",
         {},
         {},
         {.input_file = "big.dsn", .file_size_limit = 100000}},
        {"a replaced file keeps its owner, group and permissions",
         [](SafeFiles& t) {
             write_text(t.path("owned.dsn"), "old");
             // Giving a file to another user needs a privilege that ordinary users lack. Without
             // it the case could not tell a kept owner from that of a newly made file, so it is
             // passed over.
             if (::chown(t.path("owned.dsn").c_str(), 4321, 4322) != 0) {
                 ASSERT_EQ(errno, EPERM);
                 t.cannot_run_ = "only root may give a file away";
             }
             ::chmod(t.path("owned.dsn").c_str(), 0640);
         },
         false,
         {"gear1.gr", "owned.dsn"},
         0,
         "succeeded: owned.dsn",
         {"owned.dsn"},
         [](const fs::path& dir) {
             struct stat info {};
             ASSERT_EQ(::stat((dir / "owned.dsn").c_str(), &info), 0);
             EXPECT_EQ(info.st_uid, 4321u);
             EXPECT_EQ(info.st_gid, 4322u);
             // The mask takes the file type bits out of st_mode and leaves the permissions with
             // the set-id and sticky bits.
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             EXPECT_TRUE(is_design_file(dir / "owned.dsn"));
         }},
        {"a file of two links: the name written gets the gear, the other link keeps the old",
         [](SafeFiles& t) {
             write_text(t.path("linked.dsn"), "old");
             // other.dsn is not in may_change, so it must still read "old". Writing into the
             // existing file would change both names; putting a new file in place of linked.dsn
             // changes that name alone.
             fs::create_hard_link(t.path("linked.dsn"), t.path("other.dsn"));
         },
         false,
         {"gear1.gr", "linked.dsn"},
         0,
         "succeeded: linked.dsn",
         {"linked.dsn"},
         [](const fs::path& dir) { EXPECT_TRUE(is_design_file(dir / "linked.dsn")); }},
        {"a descriptor's link to a pipe is written in place",
         {},
         false,
         {"gear1.gr", "/proc/self/fd/3"},
         0,
         "succeeded: /proc/self/fd/3",
         {},
         {},
         {.pipe_on_fd3 = true},
         "",
         [](const Outcome& outcome) {
             EXPECT_EQ(outcome.piped.rfind(design_magic, 0), 0u);
             // The first bytes alone would also match a write that broke off early; the size shows
             // that the body of the gear came through as well.
             EXPECT_GT(outcome.piped.size(), 10000u);
         }},
        {"a descriptor's link to a plain file writes that file, named as it stands",
         {},
         false,
         {"gear1.gr", "/dev/fd/3"},
         0,
         "succeeded: /dev/fd/3",
         {"cap.dsn"},
         [](const fs::path& dir) { EXPECT_TRUE(is_design_file(dir / "cap.dsn")); },
         {.file_on_fd3 = "cap.dsn"}},
        {"a name ending in a slash names a folder",
         [](SafeFiles& t) { fs::create_directory(t.path("outdir")); },
         false,
         {"gear1.gr", "outdir/"},
         1,
         "Unable to open file \"outdir/\": outdir/ is a folder",
         {},
         {}},
        {"the current folder as design file",
         {},
         false,
         {"gear1.gr", "."},
         1,
         "Unable to open file \".\": . is a folder",
         {},
         {}},
        {"the root folder as design file",
         {},
         false,
         {"gear1.gr", "/"},
         1,
         "Unable to open file \"/\": / is a folder",
         {},
         {}},
        {"dsn: a folder as output",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             fs::create_directory(t.path("outdir"));
         },
         true,
         {"svg", "g.dsn", "-o", "outdir/"},
         2,
         "dsn: cannot write outdir/: outdir/ is a folder",
         {},
         {}},
        {"dsn: an output name of 252 bytes, near the longest a folder allows",
         [](SafeFiles& t) { t.make_design("g.dsn"); },
         true,
         {"svg", "g.dsn", "-o", std::string(248, 'n') + ".svg"},
         0,
         "",
         {std::string(248, 'n') + ".svg"},
         [](const fs::path& dir) {
             // 248 characters and ".svg" make 252 bytes. Wrapped whole as ".NAME.XXXXXX" the name
             // would have 260, beyond the 255 that common file systems allow, so a temporary name
             // built that simply could not be made.
             EXPECT_EQ(read_text(dir / (std::string(248, 'n') + ".svg")).rfind("<?xml", 0), 0u);
         }},
        {"dsn: the design file as its own output",
         [](SafeFiles& t) { t.make_design("g.dsn"); },
         true,
         {"svg", "g.dsn", "-o", "g.dsn"},
         2,
         "dsn: cannot write g.dsn: it is the same file as the design file g.dsn being read",
         {},
         {}},
        {"dsn: a link to the design file as output",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             // The command of this case gives no -o, so dsn names the output after its input,
             // g.dxf, and comes upon the design file through this link.
             symlink_to("g.dsn", t.path("g.dxf"));
         },
         true,
         {"dxf", "g.dsn"},
         2,
         "it is the same file as the design file g.dsn",
         {},
         {}},
        {"dsn mesh: a picture onto one of the gears it reads",
         [](SafeFiles& t) { t.make_design("g.dsn"); },
         true,
         {"mesh", "g.dsn", "g.dsn", "--centre-distance", "10", "--svg", "g.dsn"},
         2,
         "dsn: cannot write g.dsn: it is the same file as the design file g.dsn being read",
         {},
         {}},
        {"dsn mesh: a picture through a link keeps the link and no temporary is left",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             // The file is in the way of a writer that would use the output name with ".part" as
             // its temporary name. It is not in may_change, so its text has to stay.
             write_text(t.path("pair.svg.part"), "my notes");
             symlink_to("kept.svg", t.path("pair.svg"));
         },
         true,
         {"mesh", "g.dsn", "g.dsn", "--centre-distance", "10", "--svg", "pair.svg"},
         0,
         "the pair meshes",
         {"kept.svg"},
         [](const fs::path& dir) { EXPECT_EQ(read_text(dir / "kept.svg").rfind("<", 0), 0u); }},
        {"dsn: squatters on the old temporary names are left alone",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             write_text(t.path("victim.txt"), "victim");
             // A writer that opened out.svg.part would follow this link and overwrite victim.txt.
             // The snapshots catch that, as they do a link that was removed or replaced.
             symlink_to("victim.txt", t.path("out.svg.part"));
             write_text(t.path("out.dxf.part"), "my notes");
         },
         true,
         {"svg", "g.dsn", "-o", "out.svg"},
         0,
         "",
         {"out.svg"},
         [](const fs::path& dir) { EXPECT_EQ(read_text(dir / "out.svg").rfind("<?xml", 0), 0u); }},
        {"dsn: a link as output keeps the link",
         [](SafeFiles& t) {
             t.make_design("g.dsn");
             symlink_to("kept.svg", t.path("g.svg"));
         },
         true,
         {"svg", "g.dsn"},
         0,
         "",
         {"kept.svg"},
         [](const fs::path& dir) { EXPECT_TRUE(fs::exists(dir / "kept.svg")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SafeFiles& self = *this;
        // The framework prepares the folder once for the whole test, so what the previous case
        // left is removed here before SetUp puts the example data file back.
        for (const auto& item : fs::directory_iterator(dir_.path())) fs::remove_all(item.path());
        SetUp();
        cannot_run_.clear();
        // Some rows give {} for the setup, and calling an empty std::function throws.
        if (c.setup) c.setup(self);
        if (!cannot_run_.empty()) {
            std::printf("passed over: %s (%s)\n", c.what, cannot_run_.c_str());
            continue;
        }
        // Taken after the setup, so that its files count as present before the run, and everything
        // that differs later is the work of the program.
        const auto before = snapshot(dir_.path());
        const Outcome outcome = c.with_dsn
                                    ? run_in(dir_.path(), dsn, c.args, {}, c.options)
                                    : run_in(dir_.path(), cogmaker, host(c.args), {}, c.options);
        // The helpers have read their bytes or been ended by their alarm before the next case
        // empties the folder that holds their pipe.
        for (const pid_t helper : helpers_) ::waitpid(helper, nullptr, 0);
        helpers_.clear();
        EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        if (!c.absent.empty()) {
            EXPECT_EQ(outcome.output.find(c.absent), std::string::npos) << outcome.output;
        }
        if (c.check_outcome) c.check_outcome(outcome);
        // Not const, because the lookup by after[name] below needs a map that can be changed.
        auto after = snapshot(dir_.path());
        for (const std::string& name : c.may_change) after.erase(name);
        auto expected = before;
        for (const std::string& name : c.may_change) expected.erase(name);
        EXPECT_EQ(after.size(), expected.size());
        for (const auto& [name, entry] : expected) {
            // The count is tested first: after[name] on a missing name would insert an empty
            // entry, and the loop below, which looks for files that appeared, would then walk over
            // it.
            EXPECT_TRUE(after.count(name) == 1 && after[name] == entry) << name << " changed";
        }
        for (const auto& [name, entry] : after) {
            EXPECT_EQ(expected.count(name), 1u) << name << " appeared";
        }
        if (c.check) c.check(dir_.path());
    }
}

// On a full disk the PNG writer gives the system's reason, as the SVG and DXF writers do.
TEST_F(SafeFiles, PngOntoAFullDeviceSaysWhy) {
    make_design("g.dsn");
    symlink_to("/dev/full", path("g.png"));
    const Outcome outcome = run_in(dir_.path(), dsn, {"png", "g.dsn"});
    // PNG support is optional in dsn. This text in the output tells a build without it from a
    // failed write, and the test is skipped instead of failing.
    if (outcome.output.find("without PNG support") != std::string::npos) {
        GTEST_SKIP() << "dsn was built without PNG support";
    }
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.output.find("dsn: cannot write g.png: No space left on device"),
              std::string::npos)
        << outcome.output;
    // A writer that replaced the link by a new file would have met no full device, and would leave
    // a plain file here.
    EXPECT_TRUE(fs::is_symlink(path("g.png")));
}

// A named pipe as output is written in place: its reader gets the whole design file, and the
// pipe stays a pipe.
TEST_F(SafeFiles, APipeAsOutputGivesItsReaderTheDesignFile) {
    ASSERT_EQ(::mkfifo(path("pipe.dsn").c_str(), 0644), 0);
    std::string received;
    const Outcome outcome =
        run_in(dir_.path(), cogmaker, host({"gear1.gr", "pipe.dsn"}), [&](pid_t) {
            // Waits until cogmaker opens the pipe for writing. The reading is done in this
            // callback, before run_in waits for the program, because a design file larger than the
            // pipe's buffer would otherwise leave both waiting for each other.
            const int fd = ::open(path("pipe.dsn").c_str(), O_RDONLY);
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                received.append(buffer, n);
            ::close(fd);
        });
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
    EXPECT_EQ(received.rfind(design_magic, 0), 0u);
    EXPECT_GT(received.size(), 10000u);
    struct stat info {};
    // lstat looks at the name itself, so a plain file renamed over the pipe would be found out.
    ASSERT_EQ(::lstat(path("pipe.dsn").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Proportions whose base circle lies close under the pitch circle, so that gears of every tooth
// count can be made.
const std::string big_gear_cfg =
    "Operation default\ndiametral_pitch default\npressure_angle default\n"
    "P = N / DP\nA = 1 / DP\nC = 0.02 / DP\nB = P * 0.9995 - 2 * C\n";

// Interrupted while it writes large gears over and over, cogmaker leaves no temporary file, ends
// as the signal ends a process, and the design file is the old one or a whole new one.
TEST_F(SafeFiles, AnInterruptedRunLeavesNoTemporaryFile) {
    // The runs below have "." as their whole search path, so these proportions are used and not
    // the shipped ones.
    write_text(path("gear.cfg"), big_gear_cfg);
    write_text(path("big.gr"),
               "Num_teeth 20000\nDiametral_pitch 2\nPressure_angle 3\nFillet_radius 0.005\n"
               "Base_fillet_radius 0.005\nShaved\nWhole_gear\n");
    // The size of one whole design file of that gear.
    ASSERT_EQ(run_in(dir_.path(), cogmaker, {"--dsn-path", ".", "big.gr", "whole.dsn"}).exit_code,
              0);
    // Every later run works from the same data file, so any complete design file must have this
    // size; one cut short would be smaller.
    const auto whole_size = fs::file_size(path("whole.dsn"));
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        write_text(path("big.dsn"), "previous design");
        bool seen = false;
        // The many repeats keep the program writing long after the signal is due, so here it must
        // end by the signal, with no allowance for a run that finished first.
        const Outcome outcome = run_in(
            dir_.path(), cogmaker, {"--dsn-path", ".", "--repeat", "100000", "big.gr"},
            [&](pid_t child) {
                // Signalled once a temporary file is there: mostly in the middle of a write.
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!seen && std::chrono::steady_clock::now() < give_up) {
                    seen = !temporaries(dir_.path()).empty();
                    // A short pause keeps the loop from taking a whole processor while still
                    // catching a file that exists briefly. If none is seen within 30 seconds the
                    // signal is sent all the same, so the child ends, and the check of `seen`
                    // fails.
                    if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ::kill(child, signal_number);
            });
        EXPECT_TRUE(seen);
        EXPECT_EQ(outcome.signal, signal_number) << outcome.output;
        EXPECT_TRUE(temporaries(dir_.path()).empty());
        const std::string left = read_text(path("big.dsn"));
        // With a hundred thousand runs several gears may have been completed before the signal, so
        // either the old text or one whole new file is right. Any other size is a file cut short.
        EXPECT_TRUE(left == "previous design" || left.size() == whole_size) << left.size();
    }
}

// Interrupted while it writes the SVG or DXF of a large gear, dsn leaves no temporary file, ends
// as the signal ends a process, and the output is the old one or a whole new one.
TEST_F(SafeFiles, AnInterruptedConversionLeavesNoTemporaryFile) {
    write_text(path("gear.cfg"), big_gear_cfg);
    write_text(path("big.gr"),
               "Num_teeth 20000\nDiametral_pitch 2\nPressure_angle 3\nFillet_radius 0.005\n"
               "Base_fillet_radius 0.005\nShaved\nWhole_gear\n");
    // No design file is named, so it becomes big.dsn after the data file, which is the input of
    // each conversion below.
    ASSERT_EQ(run_in(dir_.path(), cogmaker, {"--dsn-path", ".", "big.gr"}).exit_code, 0);
    // How a whole drawing ends.
    const std::map<std::string, std::string> endings = {{"svg", "</svg>\n"}, {"dxf", "\nEOF\n"}};
    // The size of a whole drawing is not measured here; a drawing counts as whole when it ends
    // with the closing text of its format, which is written last.
    for (const auto& [format, ending] : endings) {
        const std::string out = "big." + format;
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(format + ", " + strsignal(signal_number));
            // Put back for each signal, because the conversion before may have finished and left a
            // new drawing under this name.
            write_text(path(out), "previous drawing");
            bool seen = false;
            const Outcome outcome =
                run_in(dir_.path(), dsn, {format, "big.dsn", "-o", out}, [&](pid_t child) {
                    // The temporary file is made once the design file has been read through.
                    const auto give_up =
                        std::chrono::steady_clock::now() + std::chrono::seconds(30);
                    while (!seen && std::chrono::steady_clock::now() < give_up) {
                        seen = !temporaries(dir_.path()).empty();
                        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    ::kill(child, signal_number);
                });
            EXPECT_TRUE(seen);
            EXPECT_TRUE(temporaries(dir_.path()).empty());
            const std::string left = read_text(path(out));
            // The size is compared first so that the subtraction cannot wrap around for a file
            // shorter than the ending, such as an empty one.
            const bool whole =
                left.size() > ending.size() &&
                left.compare(left.size() - ending.size(), ending.size(), ending) == 0;
            // dsn makes a single conversion, unlike the repeated runs above, so it can be done
            // before the signal arrives. Both ends are accepted, each with its own demands on the
            // file.
            if (outcome.signal == 0) {
                // Done before the signal came (a fast machine): then all of it is there.
                EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
                EXPECT_TRUE(whole) << left.size();
            } else {
                EXPECT_EQ(outcome.signal, signal_number) << outcome.output;
                // The old drawing, unless the signal came after the new one was put in place.
                EXPECT_TRUE(left == "previous drawing" || whole) << left.size();
            }
        }
    }
}

}  // namespace
