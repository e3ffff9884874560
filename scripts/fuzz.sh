#!/usr/bin/env bash
# Builds the parser fuzz target with clang in its own folder and runs it for a bounded time.
#   FUZZ_SECONDS  run time in seconds (default 60)
#   FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${FUZZ_SECONDS:-60}
BUILD=${FUZZ_BUILD:-build-fuzz}

if [[ ! -f "$BUILD/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j2

# The working corpus grows in the build folder; the committed seeds stay as they are.
mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
"$BUILD/fuzz_frame_parser" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$BUILD/artifacts/" -print_final_stats=1 "$BUILD/corpus" tests/fuzz/corpus
