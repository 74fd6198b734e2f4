#!/usr/bin/env bash
# Builds the converter and starts it under Wine; arguments are chart paths.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
VY_KEEP_DISPLAY=1 . tools/wine-env.sh "$build"
exec "$build/bin/velkaro.exe" "$@"
