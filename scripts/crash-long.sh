#!/usr/bin/env bash
# The long crash run (not part of CI): the crash tests of the data layer repeated until at least
# KILLS (default 10000) stations were killed in the middle of a write, then the totals.
#   scripts/crash-long.sh [KILLS]      after scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
want=${1:-10000}
tests=build/tests/data/data_tests
[ -x "$tests" ] || { echo "build first: scripts/build.sh" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
kills=0 rounds=0 failures=0
start=$(date +%s)
while [ "$kills" -lt "$want" ]; do
  if ! "$tests" --gtest_filter='Crash.*' >"$log" 2>&1; then
    failures=$((failures + 1))
    grep -A6 'Failure' "$log" | head -40 >&2
  fi
  round=$(awk '/: [0-9]+ kills$/ { n += $(NF-1) } /kills landed/ { n += $3 } END { print n + 0 }' "$log")
  kills=$((kills + round)) rounds=$((rounds + 1))
  echo "round $rounds: $round kills, $kills in all"
  awk '/: [0-9]+ kills$/ || /kills landed/' "$log" | sed 's/^/  /'
done
echo "$kills kills in $rounds rounds, $(( $(date +%s) - start )) s, $failures failed rounds"
[ "$failures" -eq 0 ]
