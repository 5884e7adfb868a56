// Any bytes as the data file of a whole run with the shipped gear.cfg: the entry returns 1 and
// the run either reports success with a design file that decodes, holds finite numbers only and
// closes (one open chain for a single tooth), or reports failure after saying why, leaving no
// design file behind.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "fuzz_support.hpp"
#include "gear/records.hpp"
#include "host/fault_injection.hpp"
#include "module/run_sequence.hpp"

namespace {

namespace fs = std::filesystem;

// The bytes of a design file of a dozen teeth with tip fillets at the shipped proportions (some
// 1.3 KB a tooth). A whole gear of more teeth only repeats what a dozen show, and reading back
// and joining its outline took most of this target's time at the 400 KiB of about 300 teeth it
// was allowed before; the default gear of 20 teeth now fails to write as a whole gear.
constexpr long design_file_cap = 16 * 1024;

std::vector<std::uint8_t> read_all(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return bytes;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::fresh_module();
    const std::string& dir = fuzz_support::scratch_dir();
    fuzz_support::write_file(dir + "/run.gr", data, size);
    const std::string design = dir + "/run.dsn";
    std::error_code ignored;
    fs::remove(design, ignored);
    // A data file without flag lines leaves the flags as they are; the first byte says where
    // they start.
    gear::GearParameters.shaved = size > 0 ? data[0] & 1 : 1;
    gear::GearParameters.whole_gear = size > 0 ? (data[0] >> 1) & 1 : 1;

    // A whole gear of thousands of teeth only repeats what a small one shows, at a cost of
    // seconds under the sanitizers: its design file is allowed the bytes of a dozen teeth and
    // the run then fails to write it, the way a full disk fails it, which it must report.
    host::faults::fail_writes_after(design_file_cap);

    std::string environment = "DSNPath=" + dir + ":" + COGMAKER_SOURCE_DIR "/data";
    std::string options = "run.gr run.dsn";
    char* argv[2] = {environment.data(), options.data()};
    int window = 0;
    if (gear::cogmaker_entry(argv, &window) != 1) fuzz_support::fail("the entry did not return 1");

    const auto& seen = fuzz_support::front_end();
    if (seen.reports != 1) fuzz_support::fail("a run with gear.cfg at hand did not report once");
    if (seen.last_status != 0) {
        // A design file beyond the cap is told of in the message window, any other failure in
        // a box.
        const bool told_of_write = seen.last_line.starts_with("Unable to write the design file");
        if (!told_of_write && (seen.boxes == 0 || seen.last_box.empty()))
            fuzz_support::fail("a failed run said nothing");
        if (fs::exists(design, ignored)) fuzz_support::fail("a failed run left a design file");
        return 0;
    }
    const std::vector<std::uint8_t> bytes = read_all(design);
    dsn::Drawing drawing;
    try {
        drawing = dsn::parse(std::span<const std::uint8_t>(bytes));
    } catch (const dsn::FormatError& error) {
        fuzz_support::fail(error.what());
    }
    for (const dsn::Record& record : drawing.records)
        if (!dsn::all_finite(record))
            fuzz_support::fail("a record holds a number that is not finite");
    const dsn::Outline outline = dsn::analyse_outline(drawing);
    if (gear::GearParameters.whole_gear != 0
            ? !outline.closed()
            : outline.chains.size() != 1 || !outline.branches.empty())
        fuzz_support::fail("the outline does not close");
    return 0;
}
