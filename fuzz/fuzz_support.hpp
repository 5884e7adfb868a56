// What every fuzz target shares: a front end that keeps only what the target checks, a scratch
// folder of the process's own for the files a reader opens, and a fresh module per input.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"

namespace fuzz_support {

// Counts what a run showed and keeps the last box, so that memory stays flat over millions of
// inputs. File prompts are dismissed.
class QuietFrontEnd : public host::FrontEnd {
  public:
    void message_window_created() override {}
    void message_line(const std::string& text) override {
        ++lines;
        last_line = text;
    }
    void notice_line(const std::string&) override {}
    void box(host::BoxKind, const std::string& caption, const std::string& text) override {
        ++boxes;
        last_caption = caption;
        last_box = text;
    }
    void end_report(int status, const std::string&, const std::string&) override {
        ++reports;
        last_status = status;
    }
    void host_window_enabled() override {}
    void file_opened(const std::string&, const std::string&, int) override {}
    std::optional<std::string> prompt_file(const host::FilePrompt&) override {
        return std::nullopt;
    }

    void clear() { *this = QuietFrontEnd(); }

    int lines = 0, boxes = 0, reports = 0, last_status = 0;
    std::string last_line, last_caption, last_box;
};

// Installs the quiet front end for the life of the process.
inline QuietFrontEnd& front_end() {
    static QuietFrontEnd quiet;
    static const bool installed = (host::set_front_end(&quiet), true);
    (void)installed;
    return quiet;
}

// A folder of the process's own under the temporary folder, removed at exit.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cogmaker-fuzz-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) std::abort();
        std::string made = buffer.data();
        static const std::string to_remove = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(to_remove, ignored);
        });
        return made;
    }();
    return dir;
}

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
}

// A fresh module whose DSNPath is the scratch folder, with the quiet front end cleared.
inline void fresh_module() {
    front_end().clear();
    host::faults::reset();
    gear::reset_module_state_for_testing();
    const std::string environment = "DSNPath=" + scratch_dir();
    host::init_host_env(environment.c_str());
}

// Fails the input loudly: libFuzzer keeps it as a crash.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support
