#!/usr/bin/env bash
# Builds the conversion tool and converts a chart under Wine (the GUI converter is not built yet).
# Usage: tools/run-converter.sh [CHART OUTPUT [PARAMETERS.ini]]; without arguments the sample
# chart becomes build/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target convert-chart
. tools/wine-env.sh "$build"
trap vy_wine_env_cleanup EXIT
if [ $# -eq 0 ]; then
  set -- samples/demo/demo.bms "$build/demo.wav"
fi
"$build/bin/convert-chart.exe" "$@"
