#!/usr/bin/env bash
# Starts or stops the demo reference server on loopback.
#   scripts/refserver.sh start RUN_DIR [BUILD_DIR]   seeds a herd, prints the API URL and demo account
#   scripts/refserver.sh stop RUN_DIR
# RUN_DIR receives refserver.pid, refserver.url, refserver.log and the server's data file.
set -euo pipefail

cmd=${1:-}
run_dir=${2:-}
build_dir=${3:-build}
if [[ -z "$cmd" || -z "$run_dir" ]]; then
  echo "usage: $0 start|stop RUN_DIR [BUILD_DIR]" >&2
  exit 64
fi

case "$cmd" in
start)
  mkdir -p "$run_dir"
  if [[ -f "$run_dir/refserver.pid" ]] && kill -0 "$(cat "$run_dir/refserver.pid")" 2>/dev/null; then
    echo "hestal-refserver already running: $(cat "$run_dir/refserver.url")"
    exit 0
  fi
  bin="$build_dir/bin/hestal-refserver"
  [[ -x "$bin" ]] || { echo "$bin is not built" >&2; exit 1; }
  "$bin" --port "${HESTAL_REFSERVER_PORT:-0}" --seed "${HESTAL_REFSERVER_SEED:-60}" \
    --data "$run_dir/refserver-data.json" >"$run_dir/refserver.log" 2>&1 &
  echo $! >"$run_dir/refserver.pid"
  # The first line names the address once the server listens.
  for _ in $(seq 1 100); do
    if grep -q '^listening ' "$run_dir/refserver.log" 2>/dev/null; then break; fi
    if ! kill -0 "$(cat "$run_dir/refserver.pid")" 2>/dev/null; then
      echo "hestal-refserver did not start:" >&2
      cat "$run_dir/refserver.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  url=$(sed -n 's/^listening //p' "$run_dir/refserver.log" | head -n1)
  [[ -n "$url" ]] || { echo "hestal-refserver printed no address" >&2; exit 1; }
  echo "$url" >"$run_dir/refserver.url"
  echo "hestal-refserver: $url"
  grep '^demo account: ' "$run_dir/refserver.log" | head -n1
  ;;
stop)
  if [[ -f "$run_dir/refserver.pid" ]]; then
    pid=$(cat "$run_dir/refserver.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$run_dir/refserver.pid" "$run_dir/refserver.url"
  fi
  ;;
*)
  echo "usage: $0 start|stop RUN_DIR [BUILD_DIR]" >&2
  exit 64
  ;;
esac
