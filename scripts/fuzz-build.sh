#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ (the libraries they link
# with AddressSanitizer and UndefinedBehaviorSanitizer and libFuzzer's coverage).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZAVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=None -DZAVO_WERROR=OFF \
  -DZAVO_BUILD_TESTS=OFF -DZAVO_BUILD_BENCH=OFF -DZAVO_BUILD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
