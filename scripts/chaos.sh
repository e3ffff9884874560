#!/usr/bin/env bash
# Randomised fault runs of the sync: RUNS rounds (1000 by default) from SEED, a random seed
# when empty. The seed is printed first, so a failing sequence can be run again.
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-1000}
SEED=${SEED:-}
if [[ -z "$SEED" ]]; then
  SEED=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
fi
echo "make chaos: seed $SEED, $RUNS runs (again: make chaos SEED=$SEED RUNS=$RUNS)"
args=(--runs "$RUNS" --seed "$SEED")
[[ -n "${VERBOSE:-}" ]] && args+=(--verbose)
QT_QPA_PLATFORM=offscreen exec "$BUILD_DIR/bin/hestal-chaos" "${args[@]}"
