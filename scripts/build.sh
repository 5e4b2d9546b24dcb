#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/app/zavodemo):
#
#   scripts/build.sh [CMAKE OPTION...]                    everything
#   ZAVO_TARGETS="zavodemo" scripts/build.sh [OPTION...]  only those targets
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZAVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${ZAVO_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build build -j "$jobs" "${targets[@]}"
