// How fast a whole gear is computed and written: the worked 20-tooth gear and a gear of 65535
// teeth, each written in full (design-file header and every record) to the null device, so
// that the figures measure the geometry and the record encoding rather than a disk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "gear/records.hpp"
#include "gear/tooth.hpp"
#include "host/host.hpp"

namespace {

struct Proportions {
    int teeth;
    double pitch_radius, outside_radius, base_radius, clearance, fillet, base_fillet;
};

// The worked gear of diametral pitch 2; and 65535 teeth of diametral pitch 4, whose base circle
// must lie close under the pitch circle (a pressure angle of 2 degrees) for so many teeth to
// fit round it.
constexpr double degree = 3.14159265358979323846 / 180.0;
const Proportions twenty = {20, 5.0, 5.5, 4.698463103929543, 0.125, 0.05, 0.05};
const Proportions many = {65535,  8191.875, 8192.125, 8191.875 * std::cos(2.0 * degree),
                          0.0625, 0.01,     0.01};

void set_up(const Proportions& p) {
    gear::reset_module_state_for_testing();
    gear::ToothProportions = {p.pitch_radius, p.outside_radius, p.base_radius,
                              p.clearance,    p.fillet,         p.teeth};
    gear::GearParameters.num_teeth = p.teeth;
    gear::GearParameters.fillet_radius = p.fillet;
    gear::GearParameters.base_fillet_radius = p.base_fillet;
}

void generate(benchmark::State& state, const Proportions& p) {
    set_up(p);
    if (gear::validate_tooth_geometry() != 0) {
        state.SkipWithError("the benchmark gear does not validate");
        return;
    }
    // The size of one design file, measured once on a temporary file.
    std::FILE* measure = std::tmpfile();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (measure == nullptr || sink == nullptr) {
        state.SkipWithError("cannot open the output streams");
        if (measure) std::fclose(measure);
        if (sink) std::fclose(sink);
        return;
    }
    gear::run_state.dsn_stream = measure;
    host::write_design_header("", "", "Cogmaker", "Version 4.00", measure);
    gear::generate_gear();
    const long bytes = std::ftell(measure);
    std::fclose(measure);

    gear::run_state.dsn_stream = sink;
    for (auto _ : state) {
        host::write_design_header("", "", "Cogmaker", "Version 4.00", sink);
        benchmark::DoNotOptimize(gear::generate_gear());
    }
    std::fflush(sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["teeth"] = p.teeth;
    gear::run_state.dsn_stream = nullptr;
    std::fclose(sink);
}

void BM_GenerateGear20(benchmark::State& state) { generate(state, twenty); }
void BM_GenerateGear65535(benchmark::State& state) { generate(state, many); }

BENCHMARK(BM_GenerateGear20);
BENCHMARK(BM_GenerateGear65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
