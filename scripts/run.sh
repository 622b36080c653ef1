#!/usr/bin/env bash
# The main job: build, then run the example script that shows the library at work.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" >&2
build=${BUILD_DIR:-$top/build}
exec "$build/bureau" run "$top/examples/demo.lua" "$@"
