#!/usr/bin/env python3
"""The speed goals at the floor, measured side by side in one run, each as a ratio of medians of
whole processes run in turn (A B A B ...), so that a machine whose speed drifts during the run
moves both sides alike:

 1. generation: cogmaker making the 65535-tooth gear of the shipped gear.cfg (diametral pitch 2,
    20 degrees, the example's fillets; a design file of about 53 MB) within 1.25 times one
    `dd bs=1M` write of a file of the same size; its peak resident memory within 4 MiB of a
    20-tooth run's;
 2. the design-file tool on that file: `dsn info`, `svg`, `dxf` and `dump --json` each within 3
    times the generation time, `png` within 5 times; the peak memory of each within 1.5 times
    the file's size;
 3. mesh: `dsn mesh` of a 20-tooth pinion with the 65535-tooth gear within 0.5 s and twice the
    two files' size in memory (the time of 20/120 is shown beside it);
 4. fuzzing (when the fuzz targets are built): every target at 1700 executions a second or more
    on one core, what ten minutes need for a million.

    bench/floor_goals.py [--bin build/bin] [--runs 9] [--fuzz-bin build-fuzz/bin]
                         [--fuzz-seconds 30] [--only generation,tool,mesh,fuzz]

Build with optimisation first (see docs/performance.md). The exit status is 1 when a goal is
missed, 2 when a program is missing or fails. The temporary folders are made under $TMPDIR (else
/tmp), so that is the file system measured.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GEAR = """Color             \t13
Layer             \t0
Num_teeth         \t{teeth}
Diametral_pitch   \t2.000000
Fillet_radius     \t0.050000
Base_fillet_radius\t0.050000
Backlash          \t0.000000
Pressure_angle        20.000000
Whole_gear
"""

FUZZ_GOAL = 1700


def run_once(command, cwd=None):
    """Wall seconds and peak resident KiB of one whole process, its output thrown away."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, cwd=cwd, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"floor_goals: failed ({code}): {' '.join(command)}")
    return wall, usage.ru_maxrss


def side_by_side(a, b, runs):
    """Medians of A and B and the median of the ratios A/B pair by pair, after a warm-up."""
    run_once(a)
    run_once(b)
    times_a, times_b, ratios = [], [], []
    for _ in range(runs):
        ta, _ = run_once(a)
        tb, _ = run_once(b)
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb)
    return statistics.median(times_a), statistics.median(times_b), statistics.median(ratios)


PEAK_HELPER = None


def peak(command, times=3):
    """The largest peak resident KiB of a few runs, read by the small helper cogmaker_peak_rss
    when it was built: a child of this Python process would start from the interpreter's own
    peak, which the kernel keeps across exec."""
    if PEAK_HELPER is None:
        return max(run_once(command)[1] for _ in range(times))
    most = 0
    with tempfile.NamedTemporaryFile("r") as figure:
        for _ in range(times):
            run_once([PEAK_HELPER, "-o", figure.name] + command)
            figure.seek(0)
            most = max(most, int(figure.read().strip()))
    return most


class Verdicts:
    def __init__(self):
        self.missed = []

    def check(self, what, figure, goal, met):
        verdict = "met" if met else "missed"
        if not met:
            self.missed.append(what)
        print(f"  {what:<44} {figure:<34} goal {goal:<22} {verdict}")


def make_gears(bin_dir, work):
    shutil.copy(os.path.join(SOURCE, "data", "gear.cfg"), work)
    for teeth in (20, 120, 65535):
        with open(os.path.join(work, f"g{teeth}.gr"), "w") as out:
            out.write(GEAR.format(teeth=teeth))
        run_once(gen_command(bin_dir, work, teeth, f"g{teeth}.dsn"))


def gen_command(bin_dir, work, teeth, design):
    return [os.path.join(bin_dir, "cogmaker"), "--dsn-path", work,
            os.path.join(work, f"g{teeth}.gr"), os.path.join(work, design)]


def generation(bin_dir, work, runs, v):
    big = os.path.join(work, "g65535.dsn")
    size = os.path.getsize(big)
    dd = ["dd", f"if={big}", f"of={os.path.join(work, 'dd.out')}", "bs=1M"]
    make, write, ratio = side_by_side(gen_command(bin_dir, work, 65535, "made.dsn"), dd, runs)
    print(f"1. generation: 65535 teeth, {size} bytes")
    v.check("cogmaker against one dd bs=1M write", f"{make * 1e3:.1f} ms / {write * 1e3:.1f} ms = "
            f"{ratio:.2f}", "at most 1.25", ratio <= 1.25)
    small = peak(gen_command(bin_dir, work, 20, "small.dsn"))
    large = peak(gen_command(bin_dir, work, 65535, "made.dsn"))
    v.check("peak memory, 65535 against 20 teeth", f"{large} KiB / {small} KiB",
            "within 4096 KiB", large - small <= 4096)
    return size


def tool(bin_dir, work, runs, size, v):
    dsn = os.path.join(bin_dir, "dsn")
    big = os.path.join(work, "g65535.dsn")
    make = gen_command(bin_dir, work, 65535, "made.dsn")
    verbs = [
        ("info", [dsn, "info", big], 3),
        ("svg", [dsn, "svg", big, "-o", os.path.join(work, "out.svg")], 3),
        ("dxf", [dsn, "dxf", big, "-o", os.path.join(work, "out.dxf")], 3),
        ("dump --json", [dsn, "dump", big, "--json"], 3),
        ("png", [dsn, "png", big, "-o", os.path.join(work, "out.png")], 5),
    ]
    print(f"2. the design-file tool on that file, against making it")
    limit = size * 3 // 2 // 1024
    for name, command, goal in verbs:
        if name == "png":
            probe = subprocess.run(command, capture_output=True, text=True)
            if "without PNG support" in probe.stderr:
                print(f"  {'dsn png':<44} not built")
                continue
        took, made, ratio = side_by_side(command, make, runs)
        v.check(f"dsn {name}", f"{took * 1e3:.0f} ms / {made * 1e3:.1f} ms = {ratio:.2f}",
                f"at most {goal}", ratio <= goal)
        kib = peak(command)
        v.check(f"dsn {name}, peak memory", f"{kib} KiB", f"at most {limit} KiB", kib <= limit)


def mesh(bin_dir, work, runs, v):
    dsn = os.path.join(bin_dir, "dsn")
    pinion, gear = os.path.join(work, "g20.dsn"), os.path.join(work, "g65535.dsn")
    # The pitch radii of 20 and 65535 teeth at diametral pitch 2 and half a unit more.
    command = [dsn, "mesh", pinion, gear, "--centre-distance", "16388.75"]
    run_once(command)
    times = [run_once(command)[0] for _ in range(max(3, runs // 2))]
    took = statistics.median(times)
    print("3. mesh")
    v.check("dsn mesh 20/65535 (200 steps)", f"{took * 1e3:.0f} ms", "at most 500 ms",
            took <= 0.5)
    kib = peak(command, 2)
    limit = 2 * (os.path.getsize(pinion) + os.path.getsize(gear)) // 1024
    v.check("dsn mesh 20/65535, peak memory", f"{kib} KiB", f"at most {limit} KiB", kib <= limit)
    small = [dsn, "mesh", pinion, os.path.join(work, "g120.dsn"), "--centre-distance", "35.5"]
    run_once(small)
    small_took = statistics.median(run_once(small)[0] for _ in range(max(3, runs // 2)))
    print(f"  {'dsn mesh 20/120 (200 steps)':<44} {small_took * 1e3:.0f} ms")


def fuzz(fuzz_bin, seconds, v):
    targets = sorted(name[len("fuzz_"):] for name in os.listdir(fuzz_bin)
                     if name.startswith("fuzz_") and os.access(os.path.join(fuzz_bin, name),
                                                                os.X_OK))
    print(f"4. fuzzing, {seconds} s a target, side by side, one core each")
    scratch = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="cogmaker-fuzz-goals-", dir=scratch) as work:
        environment = dict(os.environ, TMPDIR=work,
                           ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
                           UBSAN_OPTIONS="halt_on_error=1")
        running = []
        for target in targets:
            corpus = os.path.join(work, target)
            seeds = os.path.join(SOURCE, "fuzz", "corpus", target)
            if os.path.isdir(seeds):
                shutil.copytree(seeds, corpus)
            else:
                os.makedirs(corpus)
            command = [os.path.join(fuzz_bin, f"fuzz_{target}"), f"-max_total_time={seconds}",
                       "-timeout=10", "-rss_limit_mb=2048", "-print_final_stats=1"]
            words = os.path.join(SOURCE, "fuzz", f"{target}.dict")
            if os.path.exists(words):
                command.append(f"-dict={words}")
            command.append(corpus)
            log = open(os.path.join(work, f"{target}.log"), "w")
            running.append((target, subprocess.Popen(command, cwd=work, env=environment,
                                                     stdout=log, stderr=subprocess.STDOUT), log))
        for target, process, log in running:
            process.wait()
            log.close()
            executions = 0
            with open(os.path.join(work, f"{target}.log")) as text:
                for line in text:
                    if line.startswith("stat::number_of_executed_units:"):
                        executions = int(line.rsplit(":", 1)[1])
            rate = executions / seconds
            v.check(f"fuzz_{target}", f"{executions} runs, {rate:.0f} a second",
                    f"at least {FUZZ_GOAL} a second", rate >= FUZZ_GOAL and process.returncode == 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(SOURCE, "build", "bin"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--fuzz-bin", default=os.path.join(SOURCE, "build-fuzz", "bin"))
    parser.add_argument("--fuzz-seconds", type=int, default=30)
    parser.add_argument("--only", default="generation,tool,mesh,fuzz")
    args = parser.parse_args()
    parts = set(args.only.split(","))
    args.bin = os.path.abspath(args.bin)
    args.fuzz_bin = os.path.abspath(args.fuzz_bin)
    for program in ("cogmaker", "dsn"):
        if not os.access(os.path.join(args.bin, program), os.X_OK):
            print(f"floor_goals: {args.bin}/{program} not found; build it or give --bin",
                  file=sys.stderr)
            return 2
    global PEAK_HELPER
    helper = os.path.join(args.bin, "cogmaker_peak_rss")
    if os.access(helper, os.X_OK):
        PEAK_HELPER = helper
    v = Verdicts()
    with tempfile.TemporaryDirectory(prefix="cogmaker-floor-goals-") as work:
        make_gears(args.bin, work)
        size = os.path.getsize(os.path.join(work, "g65535.dsn"))
        if "generation" in parts:
            generation(args.bin, work, args.runs, v)
        if "tool" in parts:
            tool(args.bin, work, args.runs, size, v)
        if "mesh" in parts:
            mesh(args.bin, work, args.runs, v)
    if "fuzz" in parts:
        if os.path.isdir(args.fuzz_bin):
            fuzz(args.fuzz_bin, args.fuzz_seconds, v)
        else:
            print(f"4. fuzzing: no fuzz targets in {args.fuzz_bin} (build the fuzz preset)")
    if v.missed:
        print("missed: " + ", ".join(v.missed))
        return 1
    print("every goal met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
