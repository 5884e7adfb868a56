#!/bin/sh
# Peak resident memory of whole runs of the stand-in host, one fresh process per gear: 20, 2000 and
# 65535 teeth read from data files and written as design files into a temporary folder, with a
# gear.cfg whose base circle lies close under the pitch circle so that 65535 teeth fit round it.
# The goal: a 65535-tooth run needs at most 4 MiB more than a 20-tooth run.
#   bench/peak_memory.sh [BIN_DIR]    (default build/bin; it holds cogmaker and cogmaker_peak_rss)
set -eu

bin=${1:-build/bin}
for program in cogmaker cogmaker_peak_rss; do
    if [ ! -x "$bin/$program" ]; then
        echo "peak_memory.sh: $bin/$program not found; build it or give the bin folder" >&2
        exit 64
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cogmaker-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The base diameter is the pitch diameter times cos(2 degrees): the fixture of the tests of large
# gears.
cp "$(dirname "$0")/../tests/data/config/base_near_pitch.cfg" "$work/gear.cfg"

runs=3  # each gear is run this often; the largest peak counts
limit_kib=4096
peak_few=0
peak_many=0
printf '%8s %14s %14s\n' teeth 'file bytes' 'peak RSS KiB'
for teeth in 20 2000 65535; do
    cat >"$work/g$teeth.gr" <<EOF
Color             	13
Layer             	0
Num_teeth         	$teeth
Diametral_pitch   	4.000000
Fillet_radius     	0.010000
Base_fillet_radius	0.010000
Backlash          	0.000000
Pressure_angle        2.000000
Whole_gear
EOF
    peak=0
    run=0
    while [ "$run" -lt "$runs" ]; do
        if ! "$bin/cogmaker_peak_rss" -o "$work/rss" "$bin/cogmaker" --dsn-path "$work" \
            "g$teeth.gr" "g$teeth.dsn" >"$work/log" 2>&1; then
            echo "peak_memory.sh: the run of $teeth teeth failed:" >&2
            cat "$work/log" >&2
            exit 1
        fi
        kib=$(cat "$work/rss")
        [ "$kib" -gt "$peak" ] && peak=$kib
        run=$((run + 1))
    done
    bytes=$(wc -c <"$work/g$teeth.dsn" | tr -d ' ')
    printf '%8d %14d %14d\n' "$teeth" "$bytes" "$peak"
    case $teeth in
        20) peak_few=$peak ;;
        65535) peak_many=$peak ;;
    esac
done

growth=$((peak_many - peak_few))
if [ "$growth" -le "$limit_kib" ]; then verdict=met; else verdict=missed; fi
echo "65535 teeth need $growth KiB more than 20 teeth (goal: at most $limit_kib KiB): $verdict"
[ "$verdict" = met ]
