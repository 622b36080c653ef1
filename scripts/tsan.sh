#!/usr/bin/env bash
# Runs the threads tests under the thread sanitizer: two runtimes called from
# two threads at once (sessions of native calls, and two Documents) must
# touch no shared variable. A build of its own in build-tsan/ (or
# $TSAN_BUILD_DIR), unoptimised to compile quickly; only the document layer's
# test program is built and only its threads tests are run. A race makes
# the program exit non-zero.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-${BUILD_DIR:-$top/build}-tsan}
source "$top/scripts/compiler_cache.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUREAU_TSAN=ON -DBUREAU_BENCHMARKS=OFF "${cache_flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target bureau_document_tests
"$build/bureau_document_tests" --gtest_filter='Threads.*:DocumentsOnTwoRuntimes.TwoThreadsGetWhatEachGetsAlone'
