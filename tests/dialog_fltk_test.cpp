// The gear dialog in a real window: a private X server (Xvfb) is started, xdotool plays a user
// who types a design-file name and accepts, and one who opens the help and cancels. Run by the
// dialog_gui_smoke test; skipped when Xvfb, xdotool or the FLTK backend is missing. With
// COGMAKER_SCREENSHOT_DIR set it also saves pictures of both dialogs there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef COGMAKER_HAVE_FLTK
#include "dialog/fltk/fltk_backend.hpp"
#endif
#include "gear/records.hpp"
#include "host/host.hpp"
#include "module/gear_dialog.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Reads what a child writes to `fd` until it closes it or the time is up.
std::string read_until(int fd, Clock::time_point deadline, bool first_line_only) {
    std::string text;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (first_line_only && text.find('\n') != std::string::npos) break;
    }
    return text;
}

// Starts a program with `out_fd` as its standard output (or /dev/null for -1) and every other
// descriptor but `keep_fd` closed on exec; it dies with this process, so a failed test never
// leaves a server or a waiting xdotool behind.
pid_t spawn(const std::vector<std::string>& args, int out_fd, int keep_fd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid < 0 ? 0 : pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(out_fd >= 0 ? out_fd : null_fd, 1);
    ::dup2(null_fd, 2);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep_fd) ::close(fd);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

struct Result {
    bool ok = false;
    int exit_code = -1;  // -1 when ended by a signal
    std::string out;
};

// Runs a program with its output captured; kills it when it takes longer than `seconds`.
Result run(const std::vector<std::string>& args, int seconds = 30) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = spawn(args, out[1], -1);
    ::close(out[1]);
    Result result;
    if (pid != 0) {
        result.out = read_until(out[0], Clock::now() + std::chrono::seconds(seconds), false);
        ::kill(pid, SIGKILL);  // harmless once it has ended; ends it when it hangs
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    }
    ::close(out[0]);
    return result;
}

// A private X server on a display number it picks itself, so parallel runs never meet.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,          "-screen",
                                         "0",    "800x600x24", "-nolisten", "tcp"};
        pid_ = spawn(args, -1, fds[1]);
        ::close(fds[1]);
        if (pid_ != 0) {
            const std::string number =
                read_until(fds[0], Clock::now() + std::chrono::seconds(30), true);
            if (!number.empty() && number.find('\n') != std::string::npos) {
                display_ = ":" + number.substr(0, number.find('\n'));
            }
        }
        ::close(fds[0]);
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display_; }
    void Stop() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

class FltkDialogSmoke : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (std::getenv("COGMAKER_GUI_SMOKE") == nullptr) {
            GTEST_SKIP() << "run by the dialog_gui_smoke test";
        }
#ifndef COGMAKER_HAVE_FLTK
        GTEST_SKIP() << "the FLTK backend is not built";
#endif
        if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        // One server for all the tests: the window toolkit keeps its connection to the display.
        if (server_ == nullptr) server_ = std::make_unique<XServer>();
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", server_->Display().c_str(), 1);
        // The shipped gear.cfg behind the test's folder, so that the preview can draw the gear.
        env_ = environment(true);
        host::init_host_env(env_.c_str());
        gear::set_math_constants();
    }
    void TearDown() override {
        gear::end_run_windows(false);
        ::unsetenv("DISPLAY");
        ModuleFixture::TearDown();
    }
    static void TearDownTestSuite() { server_.reset(); }

    // Runs the dialog on this thread while `user` plays the user on another; if the user's
    // script goes wrong, the server is stopped so that the dialog cannot wait forever.
    int drive(const std::function<std::string()>& user) {
        return drive(user, [] { return gear::run_gear_dialog(nullptr); });
    }
    int drive(const std::function<std::string()>& user, const std::function<int()>& program) {
        std::atomic<bool> done{false};
        std::string problem;
        std::thread player([&] {
            problem = user();
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            while (!done && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!done) {
                // The dialog is stuck: say why before the server goes (which ends the process).
                std::fprintf(stderr, "the dialog did not end: %s\n", problem.c_str());
                server_->Stop();
            }
        });
        const int result = program();
        done = true;
        player.join();
        EXPECT_EQ(problem, "");
        return result;
    }

    // The id of the visible window with this title, waiting up to 30 seconds for it to appear.
    static std::string window(const std::string& title) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            const Result found =
                run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, 10);
            if (found.ok && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::string();
    }

    static void screenshot(const std::string& id, const std::string& name) {
        const char* dir = std::getenv("COGMAKER_SCREENSHOT_DIR");
        if (dir == nullptr || !on_path("xwd") || !on_path("convert")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // let it draw
        const std::string xwd = std::string(dir) + "/" + name + ".xwd";
        run({"xwd", "-silent", "-id", id, "-out", xwd});
        run({"convert", "xwd:" + xwd, "png:" + std::string(dir) + "/" + name + ".png"});
        ::unlink(xwd.c_str());
    }

    // The pixels of a window (or of a part of it: width x height + x + y), as raw RGB.
    static std::string pixels(const std::string& id, const std::string& crop = "") {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // let it draw
        const std::string xwd = (fs_dir() / ("shot-" + id + ".xwd")).string();
        run({"xwd", "-silent", "-id", id, "-out", xwd});
        std::vector<std::string> args = {"convert", "xwd:" + xwd};
        if (!crop.empty()) args.insert(args.end(), {"-crop", crop, "+repage"});
        args.push_back("rgb:-");
        const Result rgb = run(args);
        ::unlink(xwd.c_str());
        return rgb.out;
    }
    static test_support::fs::path fs_dir() { return test_support::fs::temp_directory_path(); }

    // A window's size and place on the screen, as xdotool reports them.
    struct Geometry {
        int x = -1, y = -1, width = -1, height = -1;
    };
    static Geometry geometry(const std::string& id) {
        const Result r = run({"xdotool", "getwindowgeometry", "--shell", id});
        Geometry g;
        std::size_t at = 0;
        while (at < r.out.size()) {
            std::size_t end = r.out.find('\n', at);
            if (end == std::string::npos) end = r.out.size();
            const std::string line = r.out.substr(at, end - at);
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) {
                const std::string key = line.substr(0, eq);
                const int value = std::atoi(line.c_str() + eq + 1);
                if (key == "X") g.x = value;
                if (key == "Y") g.y = value;
                if (key == "WIDTH") g.width = value;
                if (key == "HEIGHT") g.height = value;
            }
            at = end + 1;
        }
        return g;
    }

    // Presses keys one after the other ("Tab Tab", "alt+a").
    static void key(const std::string& keys) {
        std::vector<std::string> args = {"xdotool", "key", "--delay", "60"};
        std::size_t at = 0;
        while (at < keys.size()) {
            const std::size_t end = std::min(keys.find(' ', at), keys.size());
            if (end > at) args.push_back(keys.substr(at, end - at));
            at = end + 1;
        }
        run(args);
    }
    static void type(const std::string& text) { run({"xdotool", "type", "--delay", "10", text}); }
    static void click(const std::string& window, int x, int y, int w, int h);

    std::string env_;
    static std::unique_ptr<XServer> server_;
};

std::unique_ptr<XServer> FltkDialogSmoke::server_;

// Pixel coordinates of a point inside a control, from its dialog-unit rectangle.
std::string px_x(int x, int width) { return std::to_string((x + width / 2) * 6 / 4); }
std::string px_y(int y, int height) { return std::to_string((y + height / 2) * 13 / 8); }

void FltkDialogSmoke::click(const std::string& window, int x, int y, int w, int h) {
    run({"xdotool", "mousemove", "--window", window, px_x(x, w), px_y(y, h), "click", "1"});
}

TEST_F(FltkDialogSmoke, TypingADesignFileNameAndPressingEnterAccepts) {
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        // Click into the DSN File field (36, 40, 170, 15), type a name, press Enter.
        if (!run({"xdotool", "mousemove", "--window", gear, px_x(36, 170), px_y(40, 15), "click",
                  "1"})
                 .ok ||
            !run({"xdotool", "type", "--delay", "30", "smoke.dsn"}).ok) {
            return std::string("xdotool could not type");
        }
        screenshot(gear, "gear_dialog");
        if (!run({"xdotool", "key", "Return"}).ok) return std::string("xdotool could not press");
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_accepted);
    EXPECT_STREQ(gear::GearParameters.dsn_file, "smoke.dsn");
    EXPECT_TRUE(test_support::fs::exists(dir.path() / "smoke.gr"));
    EXPECT_TRUE(recorded.boxes().empty());
}

TEST_F(FltkDialogSmoke, HelpOpensOverTheDialogAndEscapeCancelsBoth) {
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        // The Help button (212, 220, 35, 15).
        run({"xdotool", "mousemove", "--window", gear, px_x(212, 35), px_y(220, 15), "click", "1"});
        const std::string help = window("Help on Cogmaker");
        if (help.empty()) return std::string("the help dialog did not appear");
        screenshot(help, "help_dialog");
        run({"xdotool", "mousemove", "--window", help, "20", "20"});
        run({"xdotool", "key", "Escape"});
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "key", "Escape"});
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_cancelled);
    // Cancel re-enabled the host window, through the front end that was in use before.
    int enabled = 0;
    for (const auto& e : recorded.events) {
        enabled += e.kind == host::RecordingFrontEnd::Kind::enable ? 1 : 0;
    }
    EXPECT_EQ(enabled, 1);
}

TEST_F(FltkDialogSmoke, ARefusedFieldIsToldInAMessageWindow) {
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        // Something that is no number into No. of Teeth (60, 64, 65, 12), then Enter.
        run({"xdotool", "mousemove", "--window", gear, px_x(60, 65), px_y(64, 12), "click", "1"});
        run({"xdotool", "type", "--delay", "30", "x"});
        run({"xdotool", "key", "Return"});
        const std::string box = window("cogmaker.dll");
        if (box.empty()) return std::string("the message window did not appear");
        run({"xdotool", "mousemove", "--window", box, "10", "10"});
        run({"xdotool", "key", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        run({"xdotool", "key", "Escape"});
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_cancelled);
    EXPECT_TRUE(recorded.boxes().empty());  // shown in its own window, not passed on
    EXPECT_EQ(gear::GearParameters.num_teeth, 20);
}

}  // namespace

namespace {

constexpr int screen_width = 800;
constexpr int screen_height = 600;

TEST_F(FltkDialogSmoke, TheButtonsKeysWork) {
    struct Case {
        const char* keys;
        bool help;  // the keys open the help, which Esc closes; then Esc cancels
        int result;
    };
    const Case cases[] = {
        {"alt+a", false, gear::dialog_accepted},  {"Return", false, gear::dialog_accepted},
        {"alt+c", false, gear::dialog_cancelled}, {"Escape", false, gear::dialog_cancelled},
        {"alt+h", true, gear::dialog_cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const int result = drive([&c] {
            const std::string gear = window("Construct a Gear dsn file");
            if (gear.empty()) return std::string("the gear dialog did not appear");
            click(gear, 36, 40, 170, 15);  // DSN File
            type("keys.dsn");
            key(c.keys);
            if (c.help) {
                const std::string help = window("Help on Cogmaker");
                if (help.empty()) return std::string("the help dialog did not appear");
                key("Escape");
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                key("Escape");
            }
            return std::string();
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(FltkDialogSmoke, TabGoesThroughTheFieldsInTheirOrderOnTheScreen) {
    // The focus starts on Open; Save, DSN File, Browse... and No. of Teeth follow.
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        click(gear, 4, 16, 30, 10);  // on the label "Data File": the window gets the keys
        key("Tab Tab");
        type("tab.dsn");
        key("Tab Tab");
        key("ctrl+a");
        type("31");
        key("Return");
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_accepted);
    EXPECT_STREQ(gear::GearParameters.dsn_file, "tab.dsn");
    EXPECT_EQ(gear::GearParameters.num_teeth, 31);
}

TEST_F(FltkDialogSmoke, ABoxWithALongNameWrapsAndFitsTheScreen) {
    Geometry box_size;
    const int result = drive([&box_size] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        click(gear, 36, 40, 170, 15);  // DSN File
        type(std::string(146, 'n') + ".dsn");
        key("Return");  // refused: the name is longer than 99 characters
        const std::string box = window("Error");
        if (box.empty()) return std::string("the error box did not appear");
        box_size = geometry(box);
        screenshot(box, "long_name_box");
        key("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        key("Escape");
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_cancelled);
    ASSERT_GT(box_size.width, 0);
    // At most about 60 % of the screen's width, and all of it on the screen.
    EXPECT_LE(box_size.width, screen_width * 6 / 10 + 10);
    EXPECT_GE(box_size.x, 0);
    EXPECT_GE(box_size.y, 0);
    EXPECT_LE(box_size.x + box_size.width, screen_width);
    EXPECT_LE(box_size.y + box_size.height, screen_height);
    // Wrapped: more than one line of text.
    EXPECT_GT(box_size.height, 100);
}

#ifdef COGMAKER_HAVE_FLTK
// A box whose text is taller than the screen (a name of 5000 characters) scrolls it: the box is
// as wide as a wrapped text and shows the first lines of it.
TEST_F(FltkDialogSmoke, ABoxTallerThanTheScreenShowsItsTextAndScrolls) {
    const std::string text =
        "The name " + std::string(5000, 'n') + ".dsn is longer than 99 characters.";
    Geometry box_size;
    std::string text_pixels, scrolled_pixels;
    const int result = drive(
        [&] {
            const std::string box = window("Error");
            if (box.empty()) return std::string("the box did not appear");
            box_size = geometry(box);
            screenshot(box, "tall_box");
            // The top of the text beside the icon.
            text_pixels = pixels(box, "200x40+64+12");
            // The wheel over the text scrolls it: the last lines come into view.
            run({"xdotool", "mousemove", "--window", box, "200", "100"});
            run({"xdotool", "click", "--repeat", "40", "--delay", "20", "5"});
            scrolled_pixels = pixels(box, "200x40+64+12");
            run({"xdotool", "mousemove", "--window", box, "10", "10"});
            key("Return");
            return std::string();
        },
        [&] {
            return dialog::fltk::show_message_window(host::BoxKind::error, "Error", text, {"OK"});
        });
    EXPECT_EQ(result, 0);
    // As wide as the wrapped text, at most about 60 % of the screen; as tall as the screen
    // allows, and all of it on the screen.
    EXPECT_GT(box_size.width, screen_width / 3);
    EXPECT_LE(box_size.width, screen_width * 6 / 10 + 40);
    EXPECT_GT(box_size.height, screen_height / 2);
    EXPECT_LE(box_size.y + box_size.height, screen_height);
    // Text is drawn: dark pixels where the first lines stand.
    ASSERT_FALSE(text_pixels.empty()) << "no picture of the box (xwd and convert are needed)";
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 2 < text_pixels.size(); i += 3) {
        if (static_cast<unsigned char>(text_pixels[i]) < 100) ++dark;
    }
    EXPECT_GT(dark, 100u);
    EXPECT_NE(scrolled_pixels, text_pixels);
}
#endif

TEST_F(FltkDialogSmoke, ThePreviewChangesWithTheToothCount) {
    // The pane in pixels, dialog units mapped as the window maps them.
    const dialog::Rect pane = gear::preview_pane;
    const std::string crop = std::to_string(pane.width * 6 / 4) + "x" +
                             std::to_string(pane.height * 13 / 8) + "+" +
                             std::to_string(pane.x * 6 / 4) + "+" + std::to_string(pane.y * 13 / 8);
    std::string at_20, at_40, again_20;
    const int result = drive([&] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        at_20 = pixels(gear, crop);
        screenshot(gear, "gear_dialog");
        click(gear, 60, 64, 65, 12);  // No. of Teeth
        key("ctrl+a");
        type("40");
        at_40 = pixels(gear, crop);
        key("ctrl+a");
        type("20");
        again_20 = pixels(gear, crop);
        // One tooth, close up, for the pictures.
        click(gear, 59, 241, 88, 10);  // Make the whole gear
        screenshot(gear, "gear_dialog_tooth");
        // A whole pinion, whose notes say that mates cut into it.
        click(gear, 59, 241, 88, 10);
        click(gear, 60, 64, 65, 12);
        key("ctrl+a");
        type("12");
        screenshot(gear, "gear_dialog_pinion");
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        key("Escape");
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_cancelled);
    ASSERT_FALSE(at_20.empty()) << "no picture of the pane (xwd and convert are needed)";
    EXPECT_NE(at_20, at_40);
    EXPECT_EQ(at_20, again_20);
    // The preview changed nothing the run reads.
    EXPECT_EQ(gear::GearParameters.num_teeth, 20);
    EXPECT_EQ(gear::ToothProportions.tooth_count, 0);
}

TEST_F(FltkDialogSmoke, AfterAcceptTheRunsOutcomeIsShownInAWindow) {
    static char environment_text[4096];
    std::snprintf(environment_text, sizeof environment_text, "%s", env_.c_str());
    static char option_text[] = "";
    const int result = drive(
        [] {
            const std::string gear = window("Construct a Gear dsn file");
            if (gear.empty()) return std::string("the gear dialog did not appear");
            click(gear, 36, 40, 170, 15);  // DSN File
            type("outcome.dsn");
            key("Return");
            const std::string outcome = window("Gear generation");
            if (outcome.empty()) return std::string("the outcome window did not appear");
            screenshot(outcome, "run_outcome");
            run({"xdotool", "mousemove", "--window", outcome, "10", "10"});
            key("Return");
            return std::string();
        },
        [] {
            char* argv[2] = {environment_text, option_text};
            return gear::cogmaker_entry(argv, nullptr);
        });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(test_support::fs::exists(dir.path() / "outcome.dsn"));
    // The report to the host is made as ever.
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);
}

// Accept with a design file that is the data file the dialog saves: refused in a box naming
// both, and the data file is left as it was.
TEST_F(FltkDialogSmoke, ADesignFileThatIsTheDataFileIsRefused) {
    const std::string data = "Num_teeth 31\n";
    test_support::write_text(dir.path() / "g2.gr", data);
    gear::copy_file_name(gear::GearParameters.data_file, "g2.gr");
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        click(gear, 36, 40, 170, 15);  // DSN File
        type("g2.gr");
        key("alt+a");
        const std::string box = window("Error");
        if (box.empty()) return std::string("the refusal did not appear");
        run({"xdotool", "mousemove", "--window", box, "10", "10"});
        key("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        key("Escape");
        return std::string();
    });
    EXPECT_EQ(result, gear::dialog_cancelled);
    EXPECT_EQ(test_support::read_text(dir.path() / "g2.gr"), data);
}

// The connection to the display lost while a box is shown in the middle of a run (the client is
// killed from the server's side): the real program ends the run as a failure it reports, keeps
// no temporary file and leaves the process to end on its own terms, not the toolkit's.
TEST_F(FltkDialogSmoke, ALostDisplayMidRunFailsTheRunAndLeavesNoTemporaryFile) {
    // A base fillet too large for the tooth space: lowered, with an "Info" box, while the design
    // file is being written.
    test_support::write_text(dir.path() / "bf.gr", "Num_teeth 20\nBase_fillet_radius 5\n");
    test_support::write_text(dir.path() / "bf.dsn", "previous design");
    const std::string folder = dir.path().string();
    Result program;
    drive(
        [] {
            const std::string gear = window("Construct a Gear dsn file");
            if (gear.empty()) return std::string("the gear dialog did not appear");
            run({"xdotool", "mousemove", "--window", gear, "20", "20"});
            key("alt+a");
            const std::string info = window("Info");
            if (info.empty()) return std::string("the Info box did not appear");
            run({"xdotool", "windowkill", info});
            return std::string();
        },
        [&] {
            program = run({COGMAKER_BIN_DIR "/cogmaker", "--dsn-path",
                           folder + ":" + test_support::source_path("data"), "-D",
                           folder + "/bf.gr", folder + "/bf.dsn"},
                          60);
            return 0;
        });
    EXPECT_EQ(program.exit_code, 1) << program.out;
    EXPECT_NE(program.out.find("Gear generation failed: "), std::string::npos) << program.out;
    EXPECT_EQ(test_support::read_text(dir.path() / "bf.dsn"), "previous design");
    for (const auto& entry : test_support::fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".bf.dsn.", 0), 0u) << entry.path();
    }
}

TEST_F(FltkDialogSmoke, TheFileChoosersStartInTheDesignFolderAndWriteNothingUnderTheHome) {
    // The one gear data file in the first folder of DSNPath, which the chooser lists after its
    // parent folder; a chooser that started anywhere else would show another second row.
    test_support::write_text(dir.path() / "only.gr", "Num_teeth 33\n");
    test_support::TempDir home;
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    const int result = drive([] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        click(gear, 212, 8, 35, 12);  // Open
        const std::string open = window("Open");
        if (open.empty()) return std::string("the chooser did not appear");
        run({"xdotool", "mousemove", "--window", open, "60", "74", "click", "1"});
        key("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        click(gear, 212, 20, 35, 12);  // Save
        const std::string save = window("Save As");
        if (save.empty()) return std::string("the chooser did not appear");
        run({"xdotool", "mousemove", "--window", save, "10", "10"});
        type("chosen.gr");
        key("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        key("Escape");
        return std::string();
    });
    if (old_home != nullptr)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(result, gear::dialog_cancelled);
    // Open read the file it listed, named as the user would type it.
    EXPECT_STREQ(gear::GearParameters.data_file, "only.gr");
    EXPECT_EQ(gear::GearParameters.num_teeth, 33);
    std::string written;
    for (const auto& entry : test_support::fs::recursive_directory_iterator(home.path()))
        written += entry.path().string() + " ";
    EXPECT_EQ(written, "");
}

// The chooser's Home entry (Alt+H) takes it to the home folder the environment names, and the
// environment stays as the host has it: a file there is chosen by its name alone.
TEST_F(FltkDialogSmoke, TheChoosersHomeEntryIsTheHomeFolder) {
    test_support::TempDir home;
    test_support::write_text(home.path() / "athome.gr", "Num_teeth 44\n");
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    std::string home_while_shown;
    const int result = drive([&home_while_shown] {
        const std::string gear = window("Construct a Gear dsn file");
        if (gear.empty()) return std::string("the gear dialog did not appear");
        click(gear, 212, 8, 35, 12);  // Open
        const std::string open = window("Open");
        if (open.empty()) return std::string("the chooser did not appear");
        const char* now = std::getenv("HOME");
        home_while_shown = now != nullptr ? now : "";
        run({"xdotool", "mousemove", "--window", open, "10", "10"});
        key("alt+h");
        type("athome.gr");
        key("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // A chooser still open (a name it could not find) is closed with its box.
        const Result still = run({"xdotool", "search", "--onlyvisible", "--name", "^Open$"});
        if (still.ok && !still.out.empty()) key("Escape Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run({"xdotool", "mousemove", "--window", gear, "20", "20"});
        key("Escape");
        return std::string();
    });
    if (old_home != nullptr)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(result, gear::dialog_cancelled);
    EXPECT_EQ(home_while_shown, home.path().string());
    EXPECT_EQ(std::string(gear::GearParameters.data_file), (home.path() / "athome.gr").string());
    EXPECT_EQ(gear::GearParameters.num_teeth, 44);
    std::string written;
    for (const auto& entry : test_support::fs::recursive_directory_iterator(home.path()))
        written += entry.path().filename().string() + " ";
    EXPECT_EQ(written, "athome.gr ");
}

}  // namespace
