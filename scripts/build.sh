#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin). The
# account-set template is built from db/ on the local server, so the server must
# be running (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs (a shared machine).
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
