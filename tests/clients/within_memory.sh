#!/bin/sh
# Runs a program with its address space limited, to show that it works in bounded memory.
#
# Usage: within_memory.sh KILOBYTES FROM TO PROGRAM [ARGUMENTS...]
#
# FROM is a file sent to the standard input through a pipe, as a stream (- for none); TO is where
# the standard output goes, a file name or - to keep it. The exit status is the program's; 77
# when this shell cannot limit the address space.
limit=$1
from=$2
to=$3
shift 3
ulimit -v "$limit" 2>/dev/null || { echo "cannot limit the address space: check skipped"; exit 77; }
if [ "$to" != - ]; then
    exec >"$to"
fi
if [ "$from" = - ]; then
    exec "$@"
fi
# The exit status of a pipeline is that of its last command, the program.
cat "$from" | "$@"
