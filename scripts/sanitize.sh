#!/usr/bin/env bash
# Builds the tree under AddressSanitizer and UndefinedBehaviorSanitizer in its own folder
# (HESTAL_SANITIZE, no benchmarks) and runs the test suites there. Any report fails the run:
# undefined behaviour aborts (-fno-sanitize-recover), and so does a leak in our code. Only
# leaks inside system libraries are suppressed, in tests/sanitizers/lsan.supp.
#   ASAN_BUILD  build folder (default build-asan)
#   JOBS        parallel compile and test jobs (default: the number of cores)
#   CTEST_ARGS  extra ctest arguments (-R core/ to run a subset)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ASAN_BUILD:-build-asan}
JOBS=${JOBS:-$(nproc)}

if [[ ! -f "$BUILD/build.ninja" ]]; then
  # -O1 keeps the build and the runs fast enough while the reports keep their line numbers.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DHESTAL_SANITIZE=ON -DHESTAL_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" -j "$JOBS"

SUPP="$PWD/tests/sanitizers/lsan.supp"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:print_summary=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0"
cd "$BUILD"
# shellcheck disable=SC2086
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
