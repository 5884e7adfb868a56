#!/bin/sh
# Writes a drawing into a named pipe and checks that it arrived through the pipe, and that the
# pipe is still a pipe: an output that is not a plain file must be written in place, never
# replaced by a file renamed over it.
#
# Usage: write_into_pipe.sh DSN_TOOL COMMAND DESIGN_FILE LAST_TEXT
#
# COMMAND is svg or dxf; LAST_TEXT must appear in what the pipe carried. Exit status 0 when all
# holds, 1 when not.
tool=$1
command=$2
design=$3
last=$4
pipe=pipe-of-$command
got=through-$command
rm -f "$pipe" "$got"
mkfifo "$pipe" || { echo "cannot make a named pipe"; exit 1; }
cat "$pipe" >"$got" &
reader=$!
"$tool" "$command" "$design" -o "$pipe"
status=$?
if [ ! -p "$pipe" ]; then
    kill "$reader" 2>/dev/null
    echo "$pipe was replaced instead of written into"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    kill "$reader" 2>/dev/null
    echo "dsn $command exited with $status"
    exit 1
fi
wait "$reader"
if ! grep -q "$last" "$got"; then
    echo "the pipe did not carry the whole drawing (no '$last')"
    exit 1
fi
echo "dsn $command wrote $(wc -c <"$got") bytes into a named pipe"
