#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and runs the whole
# test suite against the local PostgreSQL server.
#
# Each test program runs its tests in an order shuffled by one seed, printed
# before and after the run: a test that relies on what another left behind
# fails sooner or later. GTEST_RANDOM_SEED=<seed> scripts/test.sh replays an
# order (GTEST_SHUFFLE=0 runs them as written).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export GTEST_SHUFFLE="${GTEST_SHUFFLE:-1}"
# GoogleTest takes seeds 1..99999 (0 would pick one from the clock, unprinted)
export GTEST_RANDOM_SEED="${GTEST_RANDOM_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 99999 + 1 ))}"
echo "tests shuffled: GTEST_SHUFFLE=$GTEST_SHUFFLE GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "to replay this order: GTEST_SHUFFLE=$GTEST_SHUFFLE GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED scripts/test.sh $*"
fi
exit "$status"
