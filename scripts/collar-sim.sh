#!/usr/bin/env bash
# Starts or stops one collar simulator with three collars for a demo run.
#   collar-sim.sh start RUN_DIR [BUILD_DIR]   prints the port to give the app
#   collar-sim.sh stop RUN_DIR
set -euo pipefail
cmd=${1:-}
run_dir=${2:-}
build_dir=${3:-build}
if [[ -z "$cmd" || -z "$run_dir" ]]; then
  echo "usage: $0 start|stop RUN_DIR [BUILD_DIR]" >&2
  exit 64
fi
pid_file="$run_dir/collar-sim.pid"
link="$run_dir/collar-port"

case "$cmd" in
start)
  mkdir -p "$run_dir"
  run_dir=$(cd "$run_dir" && pwd)
  pid_file="$run_dir/collar-sim.pid"
  link="$run_dir/collar-port"
  if [[ -f "$pid_file" ]] && kill -0 "$(cat "$pid_file")" 2>/dev/null; then
    echo "collar simulator already running: $link"
    exit 0
  fi
  "$build_dir/bin/hestal-collar-sim" --collars 3 --format mixed --link "$link" >"$run_dir/collar-sim.log" 2>&1 &
  echo $! >"$pid_file"
  for _ in $(seq 50); do
    [[ -L "$link" ]] && break
    sleep 0.1
  done
  if [[ ! -L "$link" ]]; then
    echo "collar simulator did not start; see $run_dir/collar-sim.log" >&2
    exit 1
  fi
  echo "collar simulator: collars 1, 2, 3 on $link ($(readlink "$link"))"
  ;;
stop)
  if [[ -f "$pid_file" ]]; then
    pid=$(cat "$pid_file")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$pid_file"
  fi
  ;;
*)
  echo "usage: $0 start|stop RUN_DIR [BUILD_DIR]" >&2
  exit 64
  ;;
esac
