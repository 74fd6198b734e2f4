#!/usr/bin/env bash
# Builds the searcher and starts it under Wine. Its settings are build/bin/velkaro_searcher.ini,
# its scripts the sample scripts beside it; on its first start it opens the sample folder. On
# the user's display the window stays until it is closed. On a machine without a display the
# searcher starts on a virtual display, a picture of its main window is saved as
# build/velkaro-searcher-window.png, and the window is closed again.
# Usage: tools/run-searcher.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
# VY_SKIP_BUILD=1 runs what is built (the test of the scripts themselves).
if [ -z "${VY_SKIP_BUILD:-}" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target velkaro_searcher window-shot
fi
settings="$build/bin/velkaro_searcher.ini"
if [ ! -e "$settings" ]; then
  printf '[Settings]\r\nHomeFolder=Z:%s\r\n' "$(realpath -m samples/demo | tr / '\\')" >"$settings"
fi
exec tools/run-program.sh "$build" "$build/bin/velkaro_searcher.exe" \
  "$build/velkaro-searcher-window.png"
