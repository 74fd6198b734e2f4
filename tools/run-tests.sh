#!/usr/bin/env bash
# Configures, builds and runs every test through ctest under Wine, Xvfb and a null sound device.
# Usage: tools/run-tests.sh [build-dir] [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
# VY_TEST_EACH_CASE=ON gives every test case its own ctest entry and process (local diagnosis).
# VY_JOBS limits build and test parallelism on a shared machine.
jobs=${VY_JOBS:-$(nproc)}
# A compiler cache, where the machine has one, makes the builds of several work trees cheap.
launcher=$(command -v ccache || true)
cmake -S . -B "$build" -DVY_TEST_EACH_CASE="${VY_TEST_EACH_CASE:-OFF}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
cmake --build "$build" -j"$jobs"
. tools/wine-env.sh "$build"
trap vy_wine_env_end_server EXIT
# Results of this run only: a stale file could hide a program that crashed.
rm -rf "$build/test-results"
mkdir -p "$build/test-results"
# A skipped case fails the run unless VY_EXPECTED_SKIPS names it. Without a Japanese UTF-8
# locale on the host (.ci/run installs one) the Japanese-locale cases cannot run; only then
# are they expected to skip.
if [ -z "${VY_EXPECTED_SKIPS+set}" ] && [ "$(LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null)" != UTF-8 ]; then
  echo "The host has no ja_JP.UTF-8 locale: Japanese-locale cases may skip."
  export VY_EXPECTED_SKIPS="*JapaneseLocale*"
fi
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@" || status=$?
tools/test-summary.sh "$build/test-results" || status=1
exit $status
