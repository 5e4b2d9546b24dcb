#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the ctest suite, then each extra stage
# in scripts/stages/ (builds and checks that are not one test program), in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DZAVO_BUILD_TESTS=ON -DZAVO_BUILD_BENCH=ON
export QT_QPA_PLATFORM=offscreen
jobs=${ZAVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
shopt -s nullglob
for stage in scripts/stages/*.sh; do
  echo "== stage $(basename "$stage")"
  bash "$stage"
done
