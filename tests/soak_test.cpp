// Long runs in one loaded module, as a CAD session makes them: the real module loaded the way
// the host loads it and called ten thousand times with a mix of good and failing runs, and the
// real stand-in host repeating a run thousands of times. Every run ends the way it must, and
// the process holds no more descriptors and no more memory at the end than after the first
// runs. The suite is named Soak so that a slow build (the sanitizers) can leave it out.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/front_end.hpp"
#include "support.hpp"

extern char** environ;

namespace {

using test_support::write_text;
namespace fs = test_support::fs;

// The sanitizers' own bookkeeping grows the resident memory, so it is measured only without them.
constexpr bool memory_is_measured = !test_support::sanitized;

// What /proc says of a process: its open descriptors and its resident memory in kB.
struct Usage {
    long descriptors = -1;
    long resident_kb = -1;
};

Usage usage_of(const std::string& proc) {
    Usage u;
    std::error_code error;
    long count = 0;
    for (fs::directory_iterator it(proc + "/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    if (!error) u.descriptors = count;
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) u.resident_kb = std::stol(line.substr(6));
    }
    return u;
}

// Counts what the runs show; keeps only the last of each, so that it does not grow itself.
class CountingFrontEnd : public host::FrontEnd {
  public:
    void message_window_created() override { ++windows; }
    void message_line(const std::string& text) override { last_line = text; }
    void notice_line(const std::string&) override {}
    void box(host::BoxKind kind, const std::string& caption, const std::string& text) override {
        ++boxes;
        last_box_kind = kind;
        last_caption = caption;
        last_box = text;
    }
    void end_report(int status, const std::string&, const std::string& file) override {
        ++reports;
        last_status = status;
        last_report_file = file;
    }
    void host_window_enabled() override {}
    void file_opened(const std::string&, const std::string&, int) override {}
    std::optional<std::string> prompt_file(const host::FilePrompt&) override {
        return std::nullopt;
    }

    int windows = 0, boxes = 0, reports = 0, last_status = 0;
    host::BoxKind last_box_kind = host::BoxKind::error;
    std::string last_line, last_caption, last_box, last_report_file;
};

constexpr const char* good_gear = "Num_teeth 24\nDiametral_pitch 6\nLayer 2\nColor 4\n";
// The pressure angle has no section in the shipped gear.cfg.
constexpr const char* unknown_angle = "Num_teeth 24\nDiametral_pitch 6\nPressure_angle 17\n";
// One tooth cannot make a gear with the shipped proportions: its root circle is below the centre.
constexpr const char* one_tooth = "Num_teeth 1\nDiametral_pitch 6\nPressure_angle 20\n";

using Entry = int (*)(char**, void*);

TEST(Soak, TenThousandMixedRunsInOneLoadedModuleKeepTheirOutcomesAndTheirResources) {
    test_support::TempDir dir;
    write_text(dir.file("good.gr"), good_gear);
    write_text(dir.file("angle.gr"), unknown_angle);
    write_text(dir.file("tooth.gr"), one_tooth);
    ::unsetenv("DISPLAY");

    CountingFrontEnd seen;
    host::ScopedFrontEnd scoped(seen);
    void* module = ::dlopen(COGMAKER_BIN_DIR "/cogmaker.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "CogmakerMain"));
    ASSERT_NE(entry, nullptr);

    const std::string with_data =
        "DSNPath=" + dir.path().string() + ":" + test_support::source_path("data");
    const std::string without_data = "DSNPath=" + dir.path().string();
    enum class Ends { written, failed, aborted, cancelled };
    struct Run {
        const char* what;
        const std::string& environment;
        const char* options;
        Ends ends;
        const char* says;  // the last box, or for an abort the last line
    };
    const Run mix[] = {
        {"a good gear", with_data, "good.gr good.dsn", Ends::written, nullptr},
        {"a data file that is not there", with_data, "missing.gr other.dsn", Ends::failed,
         "Cannot read data file missing.gr: No such file or directory"},
        {"an angle gear.cfg has no section for", with_data, "angle.gr angle.dsn", Ends::failed,
         "Configuration for selected diametral pitch and pressure angle \n"
         "not found in gear.cfg file. Exiting."},
        {"a gear of one tooth", with_data, "tooth.gr tooth.dsn", Ends::failed, nullptr},
        {"no gear.cfg", without_data, "good.gr good.dsn", Ends::aborted, "Translation Aborted"},
        {"a folder that is not there", with_data, "good.gr nowhere/x.dsn", Ends::failed, nullptr},
        {"the dialog without a display", with_data, "", Ends::cancelled, nullptr},
        {"a good gear again", with_data, "good.gr good.dsn", Ends::written, nullptr},
    };
    constexpr int runs = 10000;
    constexpr int warm_up = 1000;

    Usage after_warm_up;
    int counts[4] = {};
    for (int i = 0; i < runs; ++i) {
        const Run& run = mix[static_cast<std::size_t>(i) % std::size(mix)];
        const int reports = seen.reports, windows = seen.windows, boxes = seen.boxes;
        std::string environment = run.environment;
        std::string options = run.options;
        char* argv[2] = {environment.data(), options.data()};
        int window = 0;
        ASSERT_EQ(entry(argv, &window), 1) << run.what;

        const int new_reports = seen.reports - reports;
        switch (run.ends) {
            case Ends::written:
            case Ends::failed:
                ASSERT_EQ(new_reports, 1) << run.what << " (run " << i << ")";
                ASSERT_EQ(seen.last_status, run.ends == Ends::written ? 0 : -1)
                    << run.what << " (run " << i << ")";
                break;
            case Ends::aborted:
                ASSERT_EQ(new_reports, 0) << run.what;
                ASSERT_EQ(seen.last_line, run.says) << run.what;
                break;
            case Ends::cancelled:
                ASSERT_EQ(new_reports, 0) << run.what;
                ASSERT_EQ(seen.windows, windows) << run.what;
                break;
        }
        if (run.says != nullptr && run.ends != Ends::aborted) {
            ASSERT_GT(seen.boxes, boxes) << run.what;
            ASSERT_EQ(seen.last_box, run.says) << run.what;
        }
        if (run.ends == Ends::failed) {
            ASSERT_GT(seen.boxes, boxes) << run.what << " says why";
        }
        ++counts[static_cast<int>(run.ends)];
        if (i + 1 == warm_up) after_warm_up = usage_of("/proc/self");
    }
    const Usage at_end = usage_of("/proc/self");
    ::dlclose(module);

    std::printf(
        "soak in one loaded module: %d runs (%d written, %d failed, %d aborted, %d "
        "cancelled); descriptors %ld after %d runs, %ld at the end; resident memory "
        "%ld kB after %d runs, %ld kB at the end\n",
        runs, counts[0], counts[1], counts[2], counts[3], after_warm_up.descriptors, warm_up,
        at_end.descriptors, after_warm_up.resident_kb, warm_up, at_end.resident_kb);
    EXPECT_EQ(at_end.descriptors, after_warm_up.descriptors);
    // Resident memory moves by a few pages with the allocator; a leak of even a hundred bytes a
    // run would add close to a megabyte over the runs after the warm-up.
    if (memory_is_measured) {
        EXPECT_LE(at_end.resident_kb - after_warm_up.resident_kb, 512);
    }
    // Nothing but the design files of the good runs is left in the folder.
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(dir.path()))
        left.push_back(file.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"angle.gr", "good.dsn", "good.gr", "tooth.gr"}));
}

// Runs the stand-in host with `arguments` in `dir`, its output into `out`, and samples its
// descriptors and memory while it runs. Returns the exit status.
int run_host(const fs::path& dir, const std::vector<std::string>& arguments, const fs::path& out,
             std::vector<Usage>& samples) {
    std::vector<std::string> words = {COGMAKER_BIN_DIR "/cogmaker"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::string old_dir = fs::current_path().string();
    fs::current_path(dir);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(old_dir);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;

    const std::string proc = "/proc/" + std::to_string(pid);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const Usage u = usage_of(proc);
        if (u.descriptors >= 0 && u.resident_kb > 0) samples.push_back(u);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int count_lines(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line == text ? 1 : 0;
    return n;
}

TEST(Soak, TheStandInHostRepeatingARunThousandsOfTimesHoldsItsResources) {
    test_support::TempDir dir;
    write_text(dir.file("good.gr"), good_gear);
    write_text(dir.file("tooth.gr"), one_tooth);
    const std::string dsn_path = dir.path().string() + ":" + test_support::source_path("data");
    ::unsetenv("DISPLAY");

    struct Case {
        const char* data_file;
        int exit_status;
        const char* report;
    } cases[] = {
        {"good.gr", 0, "Gear generation succeeded: out.dsn"},
        {"tooth.gr", 1, "Gear generation failed: out.dsn"},
    };
    constexpr int repeat = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_file);
        std::vector<Usage> samples;
        const fs::path out = dir.path() / "host-output.txt";
        const int status = run_host(
            dir.path(),
            {"--dsn-path", dsn_path, "--repeat", std::to_string(repeat), c.data_file, "out.dsn"},
            out, samples);
        EXPECT_EQ(status, c.exit_status);
        EXPECT_EQ(count_lines(out, c.report), repeat)
            << test_support::read_text(out).substr(0, 600);

        // The first quarter of the samples against the last. Any sample may catch a run with its
        // data file, gear.cfg or design file open (on a loaded machine every late sample can),
        // so the late samples are bounded by the early floor (what stays open between runs) plus
        // the few files one run holds at once; a leak of one descriptor a run would pass that
        // bound by hundreds.
        // Memory (without the sanitizers' own bookkeeping) may not grow beyond allocator noise.
        if (samples.size() < 8) continue;  // too quick to sample: nothing to compare
        const std::size_t quarter = samples.size() / 4;
        constexpr long files_of_one_run = 3;
        long early_floor = std::numeric_limits<long>::max(), late_floor = early_floor;
        long late_fds = 0, early_kb = 0, late_kb = 0;
        for (std::size_t i = 0; i < quarter; ++i) {
            early_floor = std::min(early_floor, samples[i].descriptors);
            early_kb = std::max(early_kb, samples[i].resident_kb);
        }
        for (std::size_t i = samples.size() - quarter; i < samples.size(); ++i) {
            late_floor = std::min(late_floor, samples[i].descriptors);
            late_fds = std::max(late_fds, samples[i].descriptors);
            late_kb = std::max(late_kb, samples[i].resident_kb);
        }
        std::printf(
            "stand-in host, %s x %d: %zu samples; descriptors %ld early, %ld late (at most %ld); "
            "resident memory %ld kB early, %ld kB late\n",
            c.data_file, repeat, samples.size(), early_floor, late_floor, late_fds, early_kb,
            late_kb);
        EXPECT_LE(late_fds, early_floor + files_of_one_run);
        if (memory_is_measured) {
            EXPECT_LE(late_kb - early_kb, 512);
        }
    }
}

}  // namespace
