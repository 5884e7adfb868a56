#!/bin/sh
# The design-file tool on the largest gear, measured beside its generation in one run: gears of
# 65535 teeth are made by the stand-in host, then read by `dsn info`, `svg`, `dxf` and `png`.
# Two gears: the shipped gear.cfg at diametral pitch 2 and 20 degrees with the example's fillets
# (a design file of about 53 MB), and a gear.cfg whose base circle lies close under the pitch
# circle at diametral pitch 4 (about 61 MB, with more spline nodes a tooth). The goals, for each:
#   - `dsn info` takes at most 5 times as long as making the gear (median wall times of whole
#     runs of both programs, each a fresh process);
#   - `dsn info`, `svg`, `dxf` and `png` each need at most 1.5 times the file's size in peak
#     resident memory.
#   bench/dsn_goals.sh [BIN_DIR] [RUNS]
# BIN_DIR (default build/bin) holds cogmaker, dsn and cogmaker_peak_rss; RUNS (default 7) is how
# often each program is run for its median time. The exit status is 1 when a goal is missed.
set -eu

bin=${1:-build/bin}
runs=${2:-7}
for program in cogmaker dsn cogmaker_peak_rss; do
    if [ ! -x "$bin/$program" ]; then
        echo "dsn_goals.sh: $bin/$program not found; build it or give the bin folder" >&2
        exit 64
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cogmaker-dsn-goals-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

mkdir "$work/shipped" "$work/near"
cp "$(dirname "$0")/../data/gear.cfg" "$work/shipped/gear.cfg"
cat >"$work/shipped/many.gr" <<'GR'
Color             	13
Layer             	0
Num_teeth         	65535
Diametral_pitch   	2.000000
Fillet_radius     	0.050000
Base_fillet_radius	0.050000
Backlash          	0.000000
Pressure_angle        20.000000
Whole_gear
GR
# Diametral pitch 4; the base diameter is the pitch diameter times cos(2 degrees), so that 65535
# teeth fit round it.
cp "$(dirname "$0")/../tests/data/config/base_near_pitch.cfg" "$work/near/gear.cfg"
cat >"$work/near/many.gr" <<'GR'
Color             	13
Layer             	0
Num_teeth         	65535
Diametral_pitch   	4.000000
Fillet_radius     	0.010000
Base_fillet_radius	0.010000
Backlash          	0.000000
Pressure_angle        2.000000
Whole_gear
GR

# The median wall time in milliseconds of RUNS runs of a command, its output discarded.
median_ms() {
    : >"$work/times"
    run=0
    while [ "$run" -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "dsn_goals.sh: failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$work/times"
        run=$((run + 1))
    done
    sort -n "$work/times" | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

# The largest peak resident memory in KiB of three runs of a command.
peak_kib() {
    peak=0
    for run in 1 2 3; do
        "$bin/cogmaker_peak_rss" -o "$work/rss" "$@" >/dev/null 2>&1 ||
            { echo "dsn_goals.sh: failed: $*" >&2; exit 1; }
        kib=$(cat "$work/rss")
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$peak"
}

met=yes
# Makes the gear in folder $1 and measures the tool on it.
measure() {
    dir=$work/$1
    make_ms=$(median_ms "$bin/cogmaker" --dsn-path "$dir" many.gr many.dsn)
    bytes=$(wc -c <"$dir/many.dsn" | tr -d ' ')
    info_ms=$(median_ms "$bin/dsn" info "$dir/many.dsn")
    limit_kib=$((bytes * 3 / 2 / 1024))

    ratio=$(awk -v a="$info_ms" -v b="$make_ms" 'BEGIN { printf "%.2f", a / b }')
    if awk -v r="$ratio" 'BEGIN { exit !(r <= 5) }'; then verdict=met; else verdict=missed; met=no; fi
    echo "$1 gear.cfg: design file of $bytes bytes, 65535 teeth"
    echo "making the gear: $make_ms ms; dsn info: $info_ms ms; $ratio times (goal: at most 5): $verdict"
    printf '%-8s %14s %14s %s\n' command 'peak RSS KiB' 'limit KiB' verdict
    for command in info svg dxf png; do
        case $command in
            info) set -- info "$dir/many.dsn" ;;
            *) set -- "$command" "$dir/many.dsn" -o "$dir/many.$command" ;;
        esac
        if [ "$command" = png ] && "$bin/dsn" png "$dir/many.dsn" -o "$dir/many.png" 2>&1 |
            grep -q "without PNG support"; then
            printf '%-8s %14s %14s %s\n' png - "$limit_kib" 'not built'
            continue
        fi
        kib=$(peak_kib "$bin/dsn" "$@")
        if [ "$kib" -le "$limit_kib" ]; then verdict=met; else verdict=missed; met=no; fi
        printf '%-8s %14d %14d %s\n' "$command" "$kib" "$limit_kib" "$verdict"
    done
}

measure shipped
echo
measure near
[ "$met" = yes ]
