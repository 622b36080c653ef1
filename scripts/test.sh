#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)"
# The threads test once more, under the thread sanitizer.
"$top/scripts/tsan.sh"

source "$top/scripts/compiler_cache.sh"

# The whole suite again under the address and undefined-behaviour sanitizers,
# with leak detection; optimised a little and with line tables only, which
# is what their reports need and compiles much faster. Leaks that the font
# and object-system libraries under the PDF module keep for the process's
# life on purpose are not reported (tests/sanitizer_leaks.supp).
if [[ ${BUREAU_SKIP_SANITIZE:-0} != 1 ]]; then
  san=${SANITIZE_BUILD_DIR:-$build-sanitize}
  cmake -S "$top" -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DBUREAU_SANITIZE=ON -DBUREAU_BENCHMARKS=OFF "${cache_flags[@]}" >/dev/null
  cmake --build "$san" -j"$(nproc)"
  (cd "$san" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     LSAN_OPTIONS=suppressions=$top/tests/sanitizer_leaks.supp:print_suppressions=0 \
     ctest --output-on-failure -j"$(nproc)")
fi

# Every fuzz target built with clang and libFuzzer, each run for a while from
# its saved corpus (FUZZ_SECONDS each, a minute by default); a crash, a leak
# or a time-out fails. BUREAU_SKIP_FUZZ=1 leaves it out.
if [[ ${BUREAU_SKIP_FUZZ:-0} != 1 ]]; then
  fz=${FUZZ_BUILD_DIR:-$build-fuzz}
  CC=clang CXX=clang++ cmake -S "$top" -B "$fz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DBUREAU_FUZZ=ON \
    -DBUREAU_BENCHMARKS=OFF -DBUILD_TESTING=OFF "${cache_flags[@]}" >/dev/null
  targets=()
  for src in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
  cmake --build "$fz" -j"$(nproc)" --target "${targets[@]}"
  for t in "${targets[@]}"; do
    work=$(mktemp -d)
    echo "fuzz: $t for ${FUZZ_SECONDS:-60} s" >&2
    (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$fz/$t" "$work" "$top/fuzz/corpus/$t" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 >"$work/log" 2>&1) || { tail -n 60 "$work/log" >&2; echo "fuzz: $t failed; its input is in $work" >&2; exit 1; }
    rm -rf "$work"
  done
fi
