#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a short while from a copy
# of its seed corpus in the build folder, so nothing in the checkout changes, with the words of
# its input (fuzz/<target>.dict) when it has them. Any crash, hang,
# leak, memory blow-up or sanitizer report fails the run. Prints the executions per target.
#
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  names to run, without the fuzz_ prefix (default: every target built)
#   FUZZ_TMPDIR   where the targets that read files keep them (default /dev/shm when it is a
#                 writable folder, a file system in memory, else TMPDIR): on a disk, writing the
#                 input file for each run costs more than the run
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"

seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$root/build-fuzz
run_dir=$build/fuzz-run
rm -rf "$run_dir"
mkdir -p "$run_dir"

if [[ -n "${FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for exe in "$build"/bin/fuzz_*; do
    [[ -x "$exe" ]] && targets+=("${exe##*/fuzz_}")
  done
fi
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }

if [[ -n "${FUZZ_TMPDIR:-}" ]]; then
  export TMPDIR=$FUZZ_TMPDIR
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The targets run side by side; each keeps its corpus, its findings and its log in its folder.
pids=()
for target in "${targets[@]}"; do
  dir=$run_dir/$target
  mkdir -p "$dir/corpus" "$dir/findings"
  if [[ -d "$root/fuzz/corpus/$target" ]]; then
    cp -R "$root/fuzz/corpus/$target/." "$dir/corpus/"
  fi
  dictionary=()
  if [[ -f "$root/fuzz/$target.dict" ]]; then dictionary=(-dict="$root/fuzz/$target.dict"); fi
  (
    cd "$dir"
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/" "${dictionary[@]}" corpus \
      >"$dir/log" 2>&1
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then failed=1; fi
done

printf '%-16s %14s %10s %8s  %s\n' target executions 'per second' corpus result |
  tee "$run_dir/summary"
for target in "${targets[@]}"; do
  dir=$run_dir/$target
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -n1)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  result=clean
  if compgen -G "$dir/findings/*" >/dev/null || grep -qE 'ERROR: |runtime error:' "$dir/log"; then
    result="FAILED (see $dir/log)"
    failed=1
  fi
  printf '%-16s %14s %10s %8s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "$corpus" "$result" |
    tee -a "$run_dir/summary"
done

if [[ $failed -ne 0 ]]; then
  for target in "${targets[@]}"; do
    dir=$run_dir/$target
    if compgen -G "$dir/findings/*" >/dev/null || grep -qE 'ERROR: |runtime error:' "$dir/log"; then
      echo "---- fuzz_$target" >&2
      grep -E -A25 'ERROR: |runtime error:|fuzz check failed' "$dir/log" | head -n 60 >&2 || true
    fi
  done
  exit 1
fi
