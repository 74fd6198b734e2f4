#!/usr/bin/env bash
# Runs one of the programs as the run scripts start it: under the project's Wine environment and
# the Japanese code page. On the user's display the window stays until it is closed. Without a
# display the program runs on a virtual display of its own, a picture of its main window is
# saved, and the window is closed again. Ends only what it started: another program of the
# prefix (the converter beside the searcher) goes on running.
# Usage: tools/run-program.sh BUILD-DIR PROGRAM PICTURE.png [ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 program=$2 picture=$3
shift 3
name=$(basename "$program" .exe)
# Two lines that Wine writes whatever the program does are left out: its desktop process losing
# the virtual display that this script ends ("X connection to :N broken ..."), and a drive whose
# volume label it may not read. Every other line of the program and of Wine passes.
exec 2> >(grep --line-buffered -v -E \
  '^X connection to :[0-9.]+ broken \(explicit kill or server shutdown\)\.?[[:space:]]*$|^wine: Read access denied for device ' >&2)
if [ -n "${DISPLAY:-}" ]; then
  VY_KEEP_DISPLAY=1 . tools/wine-env.sh "$build"
  trap vy_wine_env_cleanup EXIT
  vy_use_japanese_code_page
  status=0
  "$program" "$@" || status=$?
  echo "$name ended with exit code $status"
  exit $status
fi
. tools/wine-env.sh "$build"
trap vy_wine_env_cleanup EXIT
vy_use_japanese_code_page
echo "No display: $name runs on the virtual display $DISPLAY."
"$program" "$@" &
started=$!
shot=0
"$build/bin/window-shot.exe" "$name.exe" "$(realpath -m "$picture")" close || shot=$?
status=0
wait $started || status=$?
if [ $shot -eq 0 ]; then
  echo "Saved a picture of the main window: $picture"
else
  echo "No picture of the main window was saved."
fi
echo "$name ended with exit code $status"
exit $status
