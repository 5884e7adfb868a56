// Shared helpers of the tests that drive the module: the guard of the module-wide state and a
// fixture that gives a test a fresh module state, a recording front end and its own DSNPath
// folder. The file helpers are in support_files.hpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gear/module_state.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"
#include "support_files.hpp"

namespace test_support {

// Puts the whole module-wide state (the records and every linked subsystem's state) back to its
// value at load when made and again when it goes, so that a test neither sees nor leaves what
// another test did, in whatever order they run.
class ModuleStateGuard {
  public:
    ModuleStateGuard() { gear::reset_module_state_for_testing(); }
    ~ModuleStateGuard() { gear::reset_module_state_for_testing(); }
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;
};

// A fresh module, a recording front end, and a DSNPath of the test's folder (and optionally the
// shipped data folder behind it, where gear.cfg is found). Dialogs never open a window: the
// display is hidden from the process.
class ModuleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        host::faults::reset();
    }
    void TearDown() override {
        host::close_host_files();
        host::faults::reset();
    }

    // Made before and gone after everything else of the fixture.
    ModuleStateGuard state;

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
