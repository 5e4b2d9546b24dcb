#!/usr/bin/env bash
# A short run of every fuzzing harness on its seed corpus; a finding fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz.sh "${ZAVO_FUZZ_SECONDS:-12}"
