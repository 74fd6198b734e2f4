#!/usr/bin/env bash
# Builds the converter and opens it with the charts as its entries; without arguments the sample
# chart samples/demo/demo.bms. On the user's display the window stays until it is closed. On a
# machine without a display the converter starts on a virtual display, a picture of its main
# window is saved as build/velkaro-main-window.png, and the window is closed again.
# Usage: tools/run-velkaro.sh [CHART...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target velkaro window-shot
if [ $# -eq 0 ]; then
  set -- samples/demo/demo.bms
fi
# Wine sees the Unix root as drive Z:.
charts=()
for chart in "$@"; do
  charts+=("Z:$(realpath -m "$chart" | tr / '\\')")
done
if [ -n "${DISPLAY:-}" ]; then
  VY_KEEP_DISPLAY=1 . tools/wine-env.sh "$build"
  trap vy_wine_env_cleanup EXIT
  status=0
  "$build/bin/velkaro.exe" "${charts[@]}" || status=$?
  echo "velkaro ended with exit code $status"
  exit $status
fi
. tools/wine-env.sh "$build"
trap vy_wine_env_cleanup EXIT
echo "No display: the converter runs on the virtual display $DISPLAY."
picture="$build/velkaro-main-window.png"
"$build/bin/velkaro.exe" "${charts[@]}" &
converter=$!
shot=0
"$build/bin/window-shot.exe" "VELKARO " "$(realpath -m "$picture")" close || shot=$?
status=0
wait $converter || status=$?
if [ $shot -eq 0 ]; then
  echo "Saved a picture of the main window: $picture"
else
  echo "No picture of the main window was saved."
fi
echo "velkaro ended with exit code $status"
exit $status
