#!/usr/bin/env bash
# `make run`: starts the demo peers (reference server with a seeded herd, collar simulator)
# when they are built, then the app pointed at that server. The peers stop when the app exits.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
RUN_DIR="$BUILD_DIR/run"
mkdir -p "$RUN_DIR"

cleanup() {
  [[ -x scripts/refserver.sh ]] && bash scripts/refserver.sh stop "$RUN_DIR" >/dev/null 2>&1
  [[ -x scripts/collar-sim.sh ]] && bash scripts/collar-sim.sh stop "$RUN_DIR" >/dev/null 2>&1
}
trap cleanup EXIT INT TERM

args=()
if [[ -x "$BUILD_DIR/bin/hestal-refserver" && -f scripts/refserver.sh ]]; then
  bash scripts/refserver.sh start "$RUN_DIR" "$BUILD_DIR" || echo "run: the demo server did not start" >&2
  if [[ -f "$RUN_DIR/refserver.url" ]]; then
    export HESTAL_DEFAULT_API_URL
    HESTAL_DEFAULT_API_URL=$(cat "$RUN_DIR/refserver.url")
    # The same server draws the map tiles and answers place searches.
    origin=${HESTAL_DEFAULT_API_URL%/api/v1}
    export HESTAL_TILE_URL="$origin/tiles/{z}/{x}/{y}.png" HESTAL_PLACE_SEARCH_URL="$origin"
  fi
fi
if [[ -x "$BUILD_DIR/bin/hestal-collar-sim" && -f scripts/collar-sim.sh ]]; then
  bash scripts/collar-sim.sh start "$RUN_DIR" "$BUILD_DIR" || echo "run: the collar simulator did not start" >&2
  # The collar monitor lists the simulator's port with the system's ones.
  export HESTAL_SERIAL_PORTS
  HESTAL_SERIAL_PORTS="$(cd "$RUN_DIR" && pwd)/collar-port${HESTAL_SERIAL_PORTS:+:$HESTAL_SERIAL_PORTS}"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found (DISPLAY/WAYLAND_DISPLAY unset); the window needs a desktop session." >&2
fi
"$BUILD_DIR/bin/hestal" "${args[@]}" "${@:2}"
