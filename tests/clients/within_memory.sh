#!/bin/sh
# Runs a program with its address space limited, to show that it works in bounded memory.
#
# Usage: within_memory.sh KILOBYTES TO PROGRAM [ARGUMENTS...]
#
# TO is where the standard output goes: a file name, or - to keep it. The exit status is the
# program's; 77 when this shell cannot limit the address space.
limit=$1
to=$2
shift 2
ulimit -v "$limit" 2>/dev/null || { echo "cannot limit the address space: check skipped"; exit 77; }
if [ "$to" = - ]; then
    exec "$@"
fi
exec "$@" >"$to"
