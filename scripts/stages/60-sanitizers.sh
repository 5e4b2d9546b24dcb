#!/usr/bin/env bash
# The tests once more, built with clang in Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and the runtime's thread and baton tests built with ThreadSanitizer
# (build-tsan/). Any report ends that test program with an error, and so fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${ZAVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen
here=$(pwd)

configure() { # folder, compiler flags, more cmake options
  cmake -S . -B "$1" -G Ninja -DZAVO_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-O1 -g1 -fno-omit-frame-pointer $2" \
    "${@:3}" >/dev/null
}

# Address and undefined behaviour: every test program, and the programs they start. This is
# also the build with clang (warnings are errors, as in the main build with GCC) and the Debug
# build, whose assertions check every transition of the state machines while the suite runs.
# Leaks are not checked: Qt and fontconfig keep their caches until the process ends. Strict
# string checks are off: libxkbcommon-x11 calls strndup on a key name that is bounded but not
# NUL-terminated, which they report as an overflow when the real program opens its display.
configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -E '^(ScreenReader|Desktop)\.'
# (The tests of the real window system and screen reader drive the program with fixed waits,
# which a program slowed by the sanitizers can miss; what they run, the Qt tests run here too.)

# Threads: the runtime's logical threads and the baton, in the core tests.
# (Warnings are the main build's business here: the sanitizer makes GCC warn differently.)
configure build-tsan "-fsanitize=thread" -DCMAKE_BUILD_TYPE=None -DZAVO_WERROR=OFF
cmake --build build-tsan -j "$jobs" --target core_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/sanitizers/tsan.supp" \
  build-tsan/tests/runtime/core/core_tests
