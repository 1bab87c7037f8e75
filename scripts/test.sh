#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and runs the whole
# test suite against the local PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
