#!/usr/bin/env bash
# Runs every harness of fuzz/ for SECONDS each (default 300), one after the other, on the seed
# corpus in fuzz/corpus/<name> plus what earlier runs found (build-fuzz/corpus/<name>). A
# crash, an abort or a time-out ends with the input in build-fuzz/artifacts/ and a
# non-zero exit. Prints each harness's inputs per second and total.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
# ZAVO_FUZZ_SEED fixes libFuzzer's random seed, and ZAVO_FUZZ_RUNS_<harness> the number of
# inputs a harness runs (SECONDS then only bounds it): with both, a run tries the same inputs
# on every machine, so what it finds does not depend on the machine's speed or luck.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(page_selection position definitions page_image)
bash scripts/fuzz-build.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build-fuzz/artifacts
status=0
for h in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$h
  mkdir -p "$corpus"
  log=build-fuzz/fuzz-$h.log
  limits=(-max_total_time="$seconds")
  [ -n "${ZAVO_FUZZ_SEED:-}" ] && limits+=(-seed="$ZAVO_FUZZ_SEED")
  runs_var=ZAVO_FUZZ_RUNS_$h
  [ -n "${!runs_var:-}" ] && limits+=(-runs="${!runs_var}")
  started=$(date +%s.%N)
  if ! build-fuzz/fuzz/fuzz_$h "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/$h- "$corpus" "fuzz/corpus/$h" >"$log" 2>&1; then
    status=1
    echo "fuzz $h: FAILED (see $log)"
    grep -m3 -E "ERROR|SUMMARY|abort|differ" "$log" || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  awk -v h="$h" -v runs="${runs:-0}" -v t0="$started" -v t1="$(date +%s.%N)" -v corpus="$(ls "$corpus" | wc -l)" \
    'BEGIN { t = t1 - t0; printf "fuzz %s: %d inputs in %.1fs (%d/s), corpus %d\n", h, runs, t, runs / (t + 0.001), corpus }'
done
exit $status
