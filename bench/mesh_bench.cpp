// Benchmarks of dsn mesh: exact involute pairs built in memory, turned through one pitch of the
// pinion in the default 200 steps. The 20/120 pair is the one to keep well under a second.
#include <benchmark/benchmark.h>

#include "dsn/mesh.hpp"
#include "support_involute.hpp"

namespace {

void mesh_pair(benchmark::State& state) {
    const int z1 = static_cast<int>(state.range(0)), z2 = static_cast<int>(state.range(1));
    test_support::Built p = test_support::involute_gear({z1, 2, 20, 0.01});
    test_support::Built g = test_support::involute_gear({z2, 2, 20, 0.01});
    const double d = p.pitch_radius + g.pitch_radius;
    for (auto _ : state) {
        dsn::MeshReport r = dsn::analyse_mesh(p.drawing, g.drawing, {d, 200});
        benchmark::DoNotOptimize(r.backlash_min);
    }
}
BENCHMARK(mesh_pair)->Args({20, 35})->Args({20, 120})->Args({60, 600})->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
