#!/bin/sh
# Feeds the design-file tool inputs that are no design files, or that never end, and checks that
# it refuses them early or reads them in bounded memory: its address space is limited to
# KILOBYTES, and a run that should end is given a few seconds.
#
# Usage: hostile_input.sh CASE DSN KILOBYTES
#
#   sparse-zeros   a file of 1.5 GB of zeros (sparse, so it takes no disk): info refuses it at
#                  once with "bad magic"
#   dev-zero       /dev/zero, for info and svg: refused with "bad magic"
#   fifo-zeros     a named pipe that gives zeros without end: refused with "bad magic"
#   fifo-records   a named pipe that gives a valid header and then zeros without end: info and
#                  svg refuse the first record, "unknown record type 0"
#   fifo-endless   a named pipe that gives a valid header and then line records without end:
#                  dump lists them for as long as it is let run, in bounded memory
#   mesh-large     for dsn mesh, which holds its gears whole: a sparse file of a valid header
#                  and 1.5 GB of zeros is refused at once, and a named pipe that gives a valid
#                  header and line records without end once it has given 128 MiB, both "too
#                  large to mesh"
#
# The sparse file and /dev/zero are given to dsn mesh as well, which refuses them with "bad
# magic".
# The exit status is 0 when the tool behaved, 1 when it did not, 77 when this shell cannot limit
# the address space.
case=$1
dsn=$2
limit=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/dsn-hostile.XXXXXX") || exit 1
writer=
cleanup() {
    if [ -n "$writer" ]; then kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

# The 20 bytes of a header with four empty texts (as a command for a writer's shell), and one
# line record of zeros in colour 13.
start="printf '\103\115\113\104\123\116\032\012\001\000\024\000'; head -c 8 /dev/zero"
line_record() { printf '\002\000\000\015'; head -c 52 /dev/zero; }

# Runs the tool with its address space limited and at most SECONDS to run; the output goes to
# $work/out. Prints the exit status (124 when it was stopped for taking too long).
limited() {
    seconds=$1
    shift
    ( ulimit -v "$limit" 2>/dev/null || exit 77; exec timeout "$seconds" "$dsn" "$@" ) \
        >"$work/out" 2>&1
    echo $?
}

expect() {
    status=$1
    wanted_status=$2
    text=$3
    if [ "$status" = 77 ]; then echo "cannot limit the address space: check skipped"; exit 77; fi
    if [ "$status" != "$wanted_status" ] || ! grep -q "$text" "$work/out"; then
        echo "FAIL: exit status $status, expected $wanted_status with '$text'; output:"
        head -c 2000 "$work/out"
        exit 1
    fi
    echo "ok: exit status $status, '$text'"
}

# Starts a writer into a new named pipe; the pipe is $work/pipe.
endless() {
    mkfifo "$work/pipe" || exit 1
    "$@" >"$work/pipe" 2>/dev/null &
    writer=$!
}
stop_writer() {
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    writer=
    rm -f "$work/pipe"
}

case $case in
    sparse-zeros)
        truncate -s 1536M "$work/zeros.dsn" || exit 1
        expect "$(limited 10 info "$work/zeros.dsn")" 2 "offset 0: not a design file (bad magic)"
        expect "$(limited 10 mesh "$work/zeros.dsn" "$work/zeros.dsn" --centre-distance 1)" 2 \
            "offset 0: not a design file (bad magic)"
        ;;
    dev-zero)
        expect "$(limited 10 info /dev/zero)" 2 "bad magic"
        expect "$(limited 10 svg /dev/zero -o "$work/out.svg")" 2 "bad magic"
        expect "$(limited 10 mesh /dev/zero /dev/zero --centre-distance 1)" 2 "bad magic"
        ;;
    fifo-zeros)
        endless cat /dev/zero
        expect "$(limited 10 info "$work/pipe")" 2 "bad magic"
        stop_writer
        ;;
    fifo-records)
        for output in "" "$work/out.svg"; do
            endless sh -c "$start; exec cat /dev/zero"
            if [ -z "$output" ]; then
                status=$(limited 10 info "$work/pipe")
            else
                status=$(limited 10 svg "$work/pipe" -o "$output")
            fi
            expect "$status" 2 "offset 20: unknown record type 0"
            stop_writer
        done
        ;;
    fifo-endless)
        line_record >"$work/one"
        i=0
        while [ $i -lt 10 ]; do cat "$work/one" "$work/one" "$work/one" "$work/one" >>"$work/many"; i=$((i + 1)); done
        endless sh -c "$start; while :; do cat '$work/many'; done"
        # Still listing records when it is stopped, with no shortage of memory on the way.
        expect "$(limited 3 dump "$work/pipe")" 124 "record [0-9]* at offset [0-9]*: line"
        stop_writer
        ;;
    mesh-large)
        { sh -c "$start"; } >"$work/large.dsn"
        truncate -s 1536M "$work/large.dsn" || exit 1
        expect "$(limited 10 mesh "$work/large.dsn" "$work/large.dsn" --centre-distance 1)" 2 \
            "large.dsn: too large to mesh: mesh reads design files of up to 128 MiB"
        # Line records in pieces of about 1 MB, so that the pipe fills fast.
        line_record >"$work/many"
        i=0
        while [ $i -lt 14 ]; do
            cat "$work/many" "$work/many" >"$work/twice" && mv "$work/twice" "$work/many"
            i=$((i + 1))
        done
        endless sh -c "$start; while :; do cat '$work/many'; done"
        expect "$(limited 30 mesh "$work/pipe" "$work/large.dsn" --centre-distance 1)" 2 \
            "pipe: too large to mesh: mesh reads design files of up to 128 MiB"
        stop_writer
        ;;
    *)
        echo "unknown case $case"
        exit 64
        ;;
esac
exit 0
