#!/usr/bin/env bash
# Runs one test program for ctest with its output going to a file that is shown as it grows.
# Wine's server can keep a copy of a program's output descriptor after the program has ended
# (and a Wine process that a test starts inherits it); on ctest's pipe such a copy held the
# run until ctest's time-out. ctest now waits for the program, not for the last copy.
# Usage: tools/run-test-program.sh <log-file> <program> [arguments...]
set -u
log=$1
shift
mkdir -p "$(dirname "$log")"
: >"$log"
"$@" >"$log" 2>&1 </dev/null &
program=$!
# Ends by itself once the program has ended and its last output is shown.
tail -n +1 -f --pid="$program" "$log" &
shown=$!
wait "$program"
status=$?
wait "$shown"
exit $status
