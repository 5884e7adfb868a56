// The real plug-in module, loaded as the host loads it: the entry is found by name, returns 1,
// and the module keeps its values from one call to the next while it stays loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace {

using Entry = int (*)(char**, void*);
using test_support::write_text;

class LoadedModule : public test_support::ModuleFixture {
  protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        handle_ = ::dlopen(COGMAKER_BIN_DIR "/cogmaker.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        entry_ = reinterpret_cast<Entry>(::dlsym(handle_, "CogmakerMain"));
        ASSERT_NE(entry_, nullptr);
    }
    void TearDown() override {
        if (handle_ != nullptr) ::dlclose(handle_);
        ModuleFixture::TearDown();
    }

    int call(const std::string& option_text) {
        std::string env = environment();
        std::string options = option_text;
        char* argv[2] = {env.data(), options.data()};
        int window = 0;
        return entry_(argv, &window);
    }

    void* handle_ = nullptr;
    Entry entry_ = nullptr;
};

TEST_F(LoadedModule, SecondCallStartsFromTheFirstCallsValues) {
    // Enough teeth that no mate cuts into the radial feet: the runs show no box.
    write_text(dir.file("small.gr"), "Num_teeth 18\nDiametral_Pitch 4\nLayer 3\nColor 2\n");
    EXPECT_EQ(call("small.gr first.dsn"), 1);
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);

    // A data file that names nothing makes the same gear again: the module still holds the
    // first call's parameters.
    write_text(dir.file("nothing.gr"), "");
    recorded.clear();
    EXPECT_EQ(call("nothing.gr second.dsn"), 1);
    EXPECT_TRUE(recorded.boxes().empty());
    ASSERT_EQ(recorded.reports().size(), 1u);
    EXPECT_EQ(recorded.reports()[0].status, 0);
    EXPECT_EQ(test_support::read_bytes(dir.path() / "first.dsn"),
              test_support::read_bytes(dir.path() / "second.dsn"));
}

TEST_F(LoadedModule, EntryReturnsOneWhenTheRunIsAborted) {
    std::string env = "DSNPath=" + dir.path().string();  // no gear.cfg anywhere
    write_text(dir.file("g.gr"), "Num_teeth 12\n");
    std::string options = "g.gr";
    char* argv[2] = {env.data(), options.data()};
    int window = 0;
    EXPECT_EQ(entry_(argv, &window), 1);
    ASSERT_FALSE(recorded.lines().empty());
    EXPECT_EQ(recorded.lines().back(), "Translation Aborted");
    EXPECT_TRUE(recorded.reports().empty());
}

}  // namespace
