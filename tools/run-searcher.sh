#!/usr/bin/env bash
# Builds the searcher and starts it under Wine; it runs until its window is closed. Its settings
# are build/bin/velkaro_searcher.ini, its scripts the sample scripts beside it. On a desktop,
# VY_KEEP_DISPLAY=1 shows the window on $DISPLAY instead of a display of its own.
# Usage: tools/run-searcher.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${VY_JOBS:-$(nproc)}" --target velkaro_searcher lang_english
. tools/wine-env.sh "$build"
trap vy_wine_env_cleanup EXIT
"$build/bin/velkaro_searcher.exe"
