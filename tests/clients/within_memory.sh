#!/bin/sh
# Runs a program with its address space limited, to show that it works in bounded memory.
#
# Usage: within_memory.sh LIMIT FROM TO PROGRAM [ARGUMENTS...]
#
# LIMIT is a number of kilobytes, or N/D:FILE+K for N/D times the size of FILE plus K kilobytes
# (3/2:many.dsn+16384: one and a half times the file, and 16 MiB for the program's own
# mappings). FROM is a file sent to the standard input through a pipe, as a stream (- for none);
# TO is where the standard output goes, a file name or - to keep it. The exit status is the
# program's; 77 when this shell cannot limit the address space.
limit=$1
from=$2
to=$3
shift 3
case $limit in
    */*:*+*)
        ratio=${limit%%:*}
        rest=${limit#*:}
        file=${rest%+*}
        bytes=$(wc -c <"$file") || exit 1
        limit=$((bytes * ${ratio%/*} / ${ratio#*/} / 1024 + ${rest##*+}))
        echo "address space limited to $limit KiB"
        ;;
esac
ulimit -v "$limit" 2>/dev/null || { echo "cannot limit the address space: check skipped"; exit 77; }
if [ "$to" != - ]; then
    exec >"$to"
fi
if [ "$from" = - ]; then
    exec "$@"
fi
# The exit status of a pipeline is that of its last command, the program.
cat "$from" | "$@"
