#!/usr/bin/env python3
"""Runs the whole-gear benchmarks and sets each gear written to a file beside its one-write
baseline: the median wall time of several repetitions, the rate and the ratio. The goal is a
ratio of at most 1.5 for 65535 teeth; the exit status is 1 when it is missed.

    bench/compare_baseline.py [BENCH_PROGRAM] [--repetitions N]
"""
import argparse
import json
import subprocess
import sys

GOAL_TEETH = 65535
GOAL_RATIO = 1.5


def run(program, repetitions):
    command = [
        program,
        "--benchmark_filter=BM_(GearToFile|OneWriteBaseline|GearToNullDevice)/",
        "--benchmark_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_report_aggregates_only=true",
    ]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def medians(report):
    """(benchmark name, teeth, generated root) -> (wall milliseconds, file bytes) of the median
    aggregates."""
    table = {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for row in report["benchmarks"]:
        if row.get("aggregate_name") != "median":
            continue
        name = row["run_name"].split("/")[0]
        teeth = int(row["teeth"])
        generated = int(row.get("generated", 0))
        table[(name, teeth, generated)] = (row["real_time"] * scale[row["time_unit"]], row["file_bytes"])
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default="build/bin/cogmaker_bench")
    parser.add_argument("--repetitions", type=int, default=10)
    args = parser.parse_args()

    table = medians(run(args.program, args.repetitions))
    print(f"{'teeth':>6} {'root':>9} {'file MB':>9} {'gear ms':>9} {'MB/s':>8} {'baseline ms':>12} "
          f"{'MB/s':>8} {'ratio':>6} {'null device ms':>15}")
    met = True
    for teeth, generated in sorted({(t, g) for _, t, g in table}):
        gear_ms, size = table[("BM_GearToFile", teeth, generated)]
        base_ms, _ = table[("BM_OneWriteBaseline", teeth, generated)]
        null_ms, _ = table.get(("BM_GearToNullDevice", teeth, generated), (float("nan"), 0))
        mb = size / 1e6
        ratio = gear_ms / base_ms
        root = "generated" if generated else "foot"
        print(f"{teeth:>6} {root:>9} {mb:>9.3f} {gear_ms:>9.3f} {mb / gear_ms * 1e3:>8.0f} "
              f"{base_ms:>12.3f} {mb / base_ms * 1e3:>8.0f} {ratio:>6.2f} {null_ms:>15.3f}")
        if teeth == GOAL_TEETH and ratio > GOAL_RATIO:
            met = False
    verdict = "met" if met else "missed"
    print(f"goal: {GOAL_TEETH} teeth (either root) within {GOAL_RATIO:g} times the baseline: "
          f"{verdict}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
