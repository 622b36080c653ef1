#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ (or $BUILD_DIR);
# with arguments, only those targets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${BUILD_DIR:-$top/build}
source "$top/scripts/compiler_cache.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${cache_flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" ${1:+--target "$@"}
