#!/usr/bin/env bash
# Reads the result files that the test programs wrote and prints the closing summary: every
# skipped test case, and every program that ran no test case. Fails when a program ran none
# or a case skipped that VY_EXPECTED_SKIPS (blank-separated patterns, * matches anything)
# does not name.
# Usage: tools/test-summary.sh <results-dir>
set -uo pipefail
results=${1:?results folder}
status=0
shopt -s nullglob
files=("$results"/*.xml)
if [ ${#files[@]} -eq 0 ]; then
  echo "test summary: no result files in $results"
  exit 0
fi
read -r -a expected <<< "${VY_EXPECTED_SKIPS:-}"
is_expected() {
  local pattern
  for pattern in "${expected[@]}"; do
    # shellcheck disable=SC2053
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}
skipped=()
for file in "${files[@]}"; do
  program=$(basename "$file" .xml)
  count=$(sed -n 's/.*<testsuites tests="\([0-9]*\)".*/\1/p' "$file" | head -n 1)
  if [ "${count:-0}" -eq 0 ]; then
    echo "FAILED: $program ran no test case"
    status=1
  fi
  while IFS= read -r line; do
    name=$(sed -n 's/.*<testcase name="\([^"]*\)".*/\1/p' <<< "$line")
    suite=$(sed -n 's/.* classname="\([^"]*\)".*/\1/p' <<< "$line")
    skipped+=("$suite.$name ($program)")
  done < <(grep '<testcase .*result="skipped"' "$file")
done
if [ ${#skipped[@]} -eq 0 ]; then
  echo "test summary: no test case skipped"
else
  echo "test summary: ${#skipped[@]} test case(s) skipped:"
  for entry in "${skipped[@]}"; do
    if is_expected "${entry%% (*}"; then
      echo "  expected: $entry"
    else
      echo "  FAILED (not an expected skip): $entry"
      status=1
    fi
  done
fi
exit $status
