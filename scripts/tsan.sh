#!/usr/bin/env bash
# Runs the threads test under the thread sanitizer: two runtimes called from
# two threads at once must touch no shared variable. A build of its own in
# build-tsan/ (or $TSAN_BUILD_DIR), unoptimised to compile quickly; only the
# one test program is built and only the threads test is run. A race makes
# the program exit non-zero.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-${BUILD_DIR:-$top/build}-tsan}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUREAU_TSAN=ON -DBUREAU_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bureau_natives_tests
"$build/bureau_natives_tests" --gtest_filter='Threads.*'
