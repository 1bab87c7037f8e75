#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and starts the
# program on the local PostgreSQL server (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting the program on a virtual display (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1366x768x24" build/bin/quendo "$@"
fi
exec build/bin/quendo "$@"
