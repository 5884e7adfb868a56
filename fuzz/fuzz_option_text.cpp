// Any bytes as the option text of a run: the scan ends, asks for the dialog or not (or refuses a
// name too long to hold, in one box each), leaves both file names terminated within their
// buffers, and reports each unknown letter on a line of its own.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "gear/records.hpp"
#include "module/options.hpp"

namespace {

bool terminated(const char (&name)[gear::file_name_size]) {
    return std::memchr(name, '\0', sizeof name) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::fresh_module();
    std::string environment = "DSNPath=" + fuzz_support::scratch_dir();
    std::vector<char> options(data, data + size);
    options.push_back('\0');  // the host hands over a terminated text; what follows a NUL is unseen
    char* argv[2] = {environment.data(), options.data()};

    const int result = gear::read_options(2, argv);
    if (result != 0 && result != 1 && result != -1)
        fuzz_support::fail("the option text gave neither 0, 1 nor -1");
    if (!terminated(gear::GearParameters.data_file) || !terminated(gear::GearParameters.dsn_file) ||
        !terminated(gear::run_state.option_word))
        fuzz_support::fail("a file name was not terminated within its buffer");
    const auto& seen = fuzz_support::front_end();
    // A box only for a refused name, and a refused name always has its box.
    if ((seen.boxes != 0) != (result == -1)) fuzz_support::fail("a box without a refused name");
    if (seen.boxes != 0 && seen.last_box.find("more than the 99 ") == std::string::npos)
        fuzz_support::fail("a box other than a refused name");
    if (seen.lines > 0 && seen.last_line.rfind("Unknown flag ", 0) != 0)
        fuzz_support::fail("a message other than an unknown flag");
    if (seen.lines > static_cast<int>(size)) fuzz_support::fail("more unknown flags than letters");
    return 0;
}
