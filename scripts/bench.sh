#!/usr/bin/env bash
# Runs every benchmark executable and prints its figures. Benchmarks never fail the build.
set -uo pipefail
BUILD_DIR=${1:-build}
shopt -s nullglob
for b in "$BUILD_DIR"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "=== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || echo "(benchmark $(basename "$b") exited with $?)"
done
