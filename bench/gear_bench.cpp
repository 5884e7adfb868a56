// How fast a whole gear is computed and written. For 20, 2000 and 65535 teeth:
//  - BM_GearToFile: a real design file in a temporary folder, opened and closed as a run does it
//    (through the host's temporary file, renamed over the target when complete);
//  - BM_OneWriteBaseline: a file of the same size written from memory in one fwrite and closed,
//    the least that writing those bytes can cost on this machine;
//  - BM_GearToNullDevice: the same gear written to the null device, which leaves the geometry
//    and the record encoding alone.
// bench/compare_baseline.py runs them and prints each gear's time against its baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gear/config/configuration.hpp"
#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "gear/tooth/generated_root.hpp"
#include "gear/tooth/rack_cutter.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/host.hpp"

namespace {

// The gears: the shipped gear.cfg at diametral pitch 2 and 20 degrees, shaved, with the example's
// fillets of 0.05, as the example data file has them; only the number of teeth differs. The
// 20-tooth gear is the worked example; from 42 teeth on the root circle lies above the base
// circle.
struct BenchGear {
    int teeth;
    bool generated;  // the root that the rack cutter generates, fillet and undercut
};

BenchGear bench_gear(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), state.range(1) != 0};
}

// Runs the configuration step on the shipped gear.cfg and the tooth's checks, as a run does.
bool set_up(const BenchGear& g) {
    gear::reset_module_state_for_testing();
    host::init_host_env("DSNPath=" COGMAKER_DATA_DIR);
    gear::set_base_fillet_fit(gear::fitting_base_fillet_radius);
    gear::set_cutter_tip_fit(gear::correct_cutter_tip_radius);
    gear::AddedInputs.generated_root = g.generated ? 1 : 0;
    gear::GearParameters.num_teeth = g.teeth;
    gear::GearParameters.diametral_pitch = 2.0;
    gear::GearParameters.pressure_angle = 20.0;
    gear::GearParameters.fillet_radius = 0.05;
    gear::GearParameters.base_fillet_radius = 0.05;
    gear::GearParameters.whole_gear = 1;
    return gear::read_configuration() == 0 && gear::validate_tooth_geometry() == 0;
}

// The header and every record of the gear set up last, onto `stream`; 0 when all was written.
int write_gear(std::FILE* stream) {
    gear::run_state.dsn_stream = stream;
    int status = host::write_design_header("", "", "Cogmaker", "Version 4.00", stream);
    if (gear::generate_gear() != 0) status = -1;
    gear::run_state.dsn_stream = nullptr;
    return status;
}

// A temporary folder, made the design-file path of the host, removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/cogmaker-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
        host::init_host_env(("DSNPath=" + path_).c_str());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The size of the gear's design file, written once to a scratch file.
long design_file_size() {
    std::FILE* scratch = std::tmpfile();
    if (scratch == nullptr) return -1;
    const long size = write_gear(scratch) == 0 ? std::ftell(scratch) : -1;
    std::fclose(scratch);
    return size;
}

void report(benchmark::State& state, long bytes, const BenchGear& g) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["teeth"] = g.teeth;
    state.counters["generated"] = g.generated ? 1 : 0;
}

void BM_GearToFile(benchmark::State& state) {
    const BenchGear p = bench_gear(state);
    if (!set_up(p)) return state.SkipWithError("the benchmark gear does not validate");
    const long bytes = design_file_size();
    TemporaryFolder folder;
    if (bytes < 0 || !folder.ok()) return state.SkipWithError("cannot write a scratch file");
    for (auto _ : state) {
        std::FILE* stream = nullptr;
        char opened[100] = {};
        if (host::open_host_file(&stream, opened, "bench", "DSNPath", "dsn", "wb", 0) != 0) {
            return state.SkipWithError("cannot open the design file");
        }
        const int written = write_gear(stream);
        if (host::close_host_file(stream) != 0 || written != 0) {
            return state.SkipWithError("the design file was not written in full");
        }
    }
    if (std::filesystem::file_size(folder.file("bench.dsn")) !=
        static_cast<std::uintmax_t>(bytes)) {
        return state.SkipWithError("the design file has not the size of the scratch file");
    }
    report(state, bytes, p);
}

void BM_OneWriteBaseline(benchmark::State& state) {
    const BenchGear p = bench_gear(state);
    if (!set_up(p)) return state.SkipWithError("the benchmark gear does not validate");
    const long bytes = design_file_size();
    TemporaryFolder folder;
    if (bytes < 0 || !folder.ok()) return state.SkipWithError("cannot write a scratch file");
    // Not all zeros, so that no layer below can cheat on the contents.
    std::vector<unsigned char> contents(static_cast<std::size_t>(bytes));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        contents[i] = static_cast<unsigned char>(i * 131u >> 3);
    }
    const std::string name = folder.file("baseline.dsn");
    for (auto _ : state) {
        std::FILE* stream = std::fopen(name.c_str(), "wb");
        if (stream == nullptr) return state.SkipWithError("cannot open the baseline file");
        const std::size_t written = std::fwrite(contents.data(), 1, contents.size(), stream);
        if (std::fclose(stream) != 0 || written != contents.size()) {
            return state.SkipWithError("the baseline file was not written in full");
        }
    }
    report(state, bytes, p);
}

void BM_GearToNullDevice(benchmark::State& state) {
    const BenchGear p = bench_gear(state);
    if (!set_up(p)) return state.SkipWithError("the benchmark gear does not validate");
    const long bytes = design_file_size();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (bytes < 0 || sink == nullptr) {
        if (sink != nullptr) std::fclose(sink);
        return state.SkipWithError("cannot open the output streams");
    }
    // A buffer as large as a design-file stream's, so that the figures hold no system calls.
    std::vector<char> buffer(256 * 1024);
    std::setvbuf(sink, buffer.data(), _IOFBF, buffer.size());
    for (auto _ : state) benchmark::DoNotOptimize(write_gear(sink));
    std::fclose(sink);
    report(state, bytes, p);
}

// The gears of today's root at three sizes, and the largest with a generated root.
void tooth_counts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"teeth", "generated"})
        ->Args({20, 0})
        ->Args({2000, 0})
        ->Args({65535, 0})
        ->Args({65535, 1})
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GearToFile)->Apply(tooth_counts);
BENCHMARK(BM_OneWriteBaseline)->Apply(tooth_counts);
BENCHMARK(BM_GearToNullDevice)->Apply(tooth_counts);

}  // namespace

BENCHMARK_MAIN();
