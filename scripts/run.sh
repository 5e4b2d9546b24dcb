#!/usr/bin/env bash
# Installs what building and running the program needs when it is missing, builds the program
# and the sample-data tool (not the tests), and starts the program in a demo folder (demo/)
# that is filled with sample people the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh base
ZAVO_TARGETS="zavodemo zavodemo-sample-data" scripts/build.sh -DZAVO_BUILD_TESTS=OFF -DZAVO_BUILD_BENCH=OFF
mkdir -p demo
if [ ! -f demo/ZAVODEM1.db ]; then
  build/tools/zavodemo-sample-data --people 200 --dir demo
fi
cd demo
exec ../build/app/zavodemo
