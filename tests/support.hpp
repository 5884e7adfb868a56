// Shared helpers of the tests: temporary folders, whole-file reads and writes, and a fixture
// that gives a test a fresh module state, a recording front end and its own DSNPath folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gear/records.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"

namespace test_support {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "cogmaker-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The shipped data folder (gear.cfg) and examples of the source tree.
inline std::string source_path(const std::string& relative) {
    return std::string(COGMAKER_SOURCE_DIR) + "/" + relative;
}

// A fresh module, a recording front end, and a DSNPath of the test's folder (and optionally the
// shipped data folder behind it, where gear.cfg is found). Dialogs never open a window: the
// display is hidden from the process.
class ModuleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        gear::reset_module_state_for_testing();
        host::faults::reset();
    }
    void TearDown() override {
        host::close_host_files();
        host::faults::reset();
        gear::reset_module_state_for_testing();
    }

    // The environment text of a run: the test folder, then the shipped data folder.
    std::string environment(bool with_shipped_data = true) const {
        std::string text = "DSNPath=" + dir.path().string();
        if (with_shipped_data) text += ":" + source_path("data");
        return text;
    }

    TempDir dir;
    host::RecordingFrontEnd recorded;
    host::ScopedFrontEnd scoped{recorded};
};

}  // namespace test_support
