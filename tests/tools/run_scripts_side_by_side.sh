#!/usr/bin/env bash
# The converter and the searcher started by their run scripts share one Wine prefix: ending
# one of them must leave the other running. The searcher stays on the display; the converter
# starts without one (it saves its picture and closes), and the searcher must outlive it.
# Run by ctest inside the test environment (DISPLAY and WINEPREFIX set).
# Usage: run_scripts_side_by_side.sh <build-dir>
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# A build folder of its own whose programs are the built ones: their settings files are
# written beside them, and the user's own must stay untouched.
work=$(mktemp -d)
trap 'kill "$searcher" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/bin"
for file in "$build/bin"/*; do
  case $file in *.ini) continue ;; esac
  ln -s "$file" "$work/bin/"
done
ln -s "$build/wineprefix" "$work/wineprefix"
fail() { echo "FAILED: $*"; exit 1; }
cd "$source_dir"
VY_BUILD_DIR="$work" VY_SKIP_BUILD=1 tools/run-searcher.sh >"$work/searcher.log" 2>&1 &
searcher=$!
"$build/bin/window-shot.exe" velkaro_searcher.exe "$work/searcher-before.png" || fail "the searcher's window did not come up"
env -u DISPLAY VY_BUILD_DIR="$work" VY_SKIP_BUILD=1 tools/run-velkaro.sh >"$work/converter.log" 2>&1
converter=$?
cat "$work/converter.log"
[ $converter -eq 0 ] || fail "the converter's run script ended with $converter"
grep -q "Saved a picture of the main window" "$work/converter.log" || fail "the converter saved no picture"
sleep 2
kill -0 "$searcher" 2>/dev/null || { cat "$work/searcher.log"; fail "the searcher ended with the converter"; }
"$build/bin/window-shot.exe" velkaro_searcher.exe "$work/searcher-after.png" close ||
  fail "the searcher's window is gone after the converter ended"
status=0
wait "$searcher" || status=$?
cat "$work/searcher.log"
[ $status -eq 0 ] || fail "the searcher's run script ended with $status"
grep -q "velkaro_searcher ended with exit code 0" "$work/searcher.log" || fail "the searcher did not end normally"
echo "PASSED: the searcher outlived the converter and ended normally"
