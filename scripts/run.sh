#!/usr/bin/env bash
# Starts the desktop app from a finished build. Extra services (demo server,
# collar simulator) are started here when their tools are built.
set -euo pipefail
BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin"
exec "$BIN/hestal" "${@:2}"
