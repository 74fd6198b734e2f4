#!/usr/bin/env bash
# Builds the conversion tool and converts one chart under Wine, without windows or scripts (the
# converter's window is tools/run-velkaro.sh). For many charts, see the README: the build check,
# the display and Wine's start are paid once.
# Usage: tools/run-converter.sh [CHART OUTPUT [PARAMETERS.ini]]; without arguments the sample
# chart becomes build/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
# Two lines that Wine writes whatever the program does are left out: its desktop process losing
# the virtual display that this script ends ("X connection to :N broken ..."), and a drive whose
# volume label it may not read. Every other line of the program and of Wine passes.
exec 2> >(grep --line-buffered -v -E \
  '^X connection to :[0-9.]+ broken \(explicit kill or server shutdown\)\.?[[:space:]]*$|^wine: Read access denied for device ' >&2)
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target convert-chart
. tools/wine-env.sh "$build"
trap vy_wine_env_cleanup EXIT
if [ $# -eq 0 ]; then
  set -- samples/demo/demo.bms "$build/demo.wav"
fi
"$build/bin/convert-chart.exe" "$@"
