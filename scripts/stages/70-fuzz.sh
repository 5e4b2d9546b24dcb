#!/usr/bin/env bash
# A short run of every fuzzing harness on its seed corpus; a finding fails the stage. The seed
# and the number of inputs are fixed, so every run of the stage tries the same inputs (about ten
# seconds a harness on this project's machines); the time is only an upper bound. Long runs with
# fresh randomness: scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
export ZAVO_FUZZ_SEED=${ZAVO_FUZZ_SEED:-1}
export ZAVO_FUZZ_RUNS_page_selection=${ZAVO_FUZZ_RUNS_page_selection:-1000000}
export ZAVO_FUZZ_RUNS_position=${ZAVO_FUZZ_RUNS_position:-2000000}
export ZAVO_FUZZ_RUNS_definitions=${ZAVO_FUZZ_RUNS_definitions:-300000}
export ZAVO_FUZZ_RUNS_page_image=${ZAVO_FUZZ_RUNS_page_image:-200000}
bash scripts/fuzz.sh "${ZAVO_FUZZ_SECONDS:-60}"
