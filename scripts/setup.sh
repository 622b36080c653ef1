#!/usr/bin/env bash
# Installs the Debian packages the build needs (when run as root), or prints
# the one apt-get line to run. Then configures the build folder.
set -euo pipefail

packages=(cmake g++ make pkg-config liblua5.4-dev lua5.4 libgtest-dev libgmock-dev libbenchmark-dev)
# a compiler cache: a clone built before on this machine recompiles only what changed
packages+=(ccache)
# the terminal presenter, and tmux for its end-to-end tests
packages+=(libncurses-dev tmux)
# the command line's parser, the prompt's line editor, the man page's source format
packages+=(libcli11-dev libedit-dev scdoc)
# libedit's own libraries, linked into the program with it (static archives)
packages+=(libbsd-dev libmd-dev)
# clang and its runtime libraries (libFuzzer, sanitizers) for the fuzz build
packages+=(clang libclang-rt-14-dev)
# PDF output (cairo, pango and the font they draw with); its tests read PDF
# and HTML back with poppler's tools and an HTML5 parser
packages+=(libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils python3-html5lib)
# the calendar's tests: Debian's python3 with a real iCalendar parser
packages+=(python3 python3-icalendar)
# the address store (SQLite, with its archive for the program); its tests read
# vCard files back with a real vCard parser
packages+=(libsqlite3-dev python3-vobject)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "setup: missing packages; run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
