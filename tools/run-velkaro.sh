#!/usr/bin/env bash
# Builds the converter and opens it with the charts as its entries; without arguments the sample
# chart samples/demo/demo.bms. On the user's display the window stays until it is closed. On a
# machine without a display the converter starts on a virtual display, a picture of its main
# window is saved as build/velkaro-main-window.png, and the window is closed again.
# Usage: tools/run-velkaro.sh [CHART...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
# VY_SKIP_BUILD=1 runs what is built (the test of the scripts themselves).
if [ -z "${VY_SKIP_BUILD:-}" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target velkaro window-shot
fi
if [ $# -eq 0 ]; then
  set -- samples/demo/demo.bms
fi
# Wine sees the Unix root as drive Z:.
charts=()
for chart in "$@"; do
  charts+=("Z:$(realpath -m "$chart" | tr / '\\')")
done
exec tools/run-program.sh "$build" "$build/bin/velkaro.exe" "$build/velkaro-main-window.png" "${charts[@]}"
