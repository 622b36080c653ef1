#!/usr/bin/env bash
# The main job: build, then open the sample letter in the word processor
# (a copy in the build folder, so that the example stays as shipped). Without
# a terminal it prints the letter's screen instead, after the demo script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" bureau >&2
build=${BUILD_DIR:-$top/build}
if [[ -t 0 && -t 1 ]]; then
  cp "$top/examples/brief.doc" "$build/brief.doc"
  exec "$build/bureau" edit "$build/brief.doc"
fi
"$build/bureau" run "$top/examples/demo.lua" "$@"
exec "$build/bureau" edit --keys /dev/null --dump "$top/examples/brief.doc"
