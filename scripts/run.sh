#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and starts the
# program on the local PostgreSQL server (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
# The print server of the handheld terminals listens on port 201 as shipped, a
# privileged port on Linux: the program may bind ports below 1024.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO setcap cap_net_bind_service=+ep build/bin/quendo ||
  echo "run: could not let the program bind port 201 (the print server then needs a port of 1024 or above)" >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting the program on a virtual display (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1366x768x24" build/bin/quendo "$@"
fi
exec build/bin/quendo "$@"
