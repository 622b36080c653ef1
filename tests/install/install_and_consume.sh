#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from outside: a program
# built through the CMake package (shared and static), the same program built
# with pkg-config's flags alone, the installed `bureau` program, and the
# installed Lua module under the stock interpreter.
#
# install_and_consume.sh BUILD WORK CMAKE CXX LIBDIR LUA_CMOD_DIR [CXXFLAGS]
#
# BUREAU_LUA_PRELOAD, when set, is preloaded into the Lua interpreter (the
# sanitizer runtime, for a module built with sanitizers).
set -euo pipefail
build=$1 work=$2 cmake=$3 cxx=$4 libdir=$5 cmod=$6 flags=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"

# Runs a step quietly; on failure shows what it printed.
quiet() {
  if ! "$@" >"$work/step.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/step.log" >&2
    exit 1
  fi
}

expected="JUL_DATUM 2451545 2451546
C_INIT 1
C_GET_GLOB 40 -1
NO_SUCH none"

# Runs the consumer and compares what it prints.
check() {
  local name=$1
  shift
  local out
  out=$("$@")
  if [[ "$out" != "$expected" ]]; then
    printf '%s printed:\n%s\nexpected:\n%s\n' "$name" "$out" "$expected" >&2
    exit 1
  fi
  echo "$name: ok"
}

quiet "$cmake" --install "$build" --prefix "$prefix"

# The CMake package; CMAKE_CXX_FLAGS only carries sanitizer flags along.
quiet "$cmake" -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_TYPE=Release
quiet "$cmake" --build "$work/cmake" -j2
check "find_package, shared" "$work/cmake/consumer"
check "find_package, static" "$work/cmake/consumer_static"

# pkg-config, with no help from CMake; the shared library is found at run
# time through LD_LIBRARY_PATH, as for any library outside the loader's path.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
read -r -a pc_flags <<<"$(pkg-config --cflags --libs bureau)"
read -r -a extra <<<"$flags"
quiet "$cxx" -std=c++20 "${extra[@]}" "$here/consumer/main.cpp" "${pc_flags[@]}" -o "$work/consumer_pc"
check "pkg-config" env LD_LIBRARY_PATH="$prefix/$libdir" "$work/consumer_pc"

# The letter example of the documentation, built the same way: a document
# typed, laid out, saved and exported, and a state's legal holidays.
quiet "$cxx" -std=c++20 "${extra[@]}" "$here/../../examples/letter.cpp" "${pc_flags[@]}" -o "$work/letter"
mkdir -p "$work/letter_out"
letter=$(env LD_LIBRARY_PATH="$prefix/$libdir" "$work/letter" "$work/letter_out")
[[ $letter == *saved* && $letter == *"2027-11-01 Allerheiligen"* && $letter == *"2027-05-27 Fronleichnam"* ]] ||
  { printf 'the letter example printed:\n%s\n' "$letter" >&2; exit 1; }
[[ $(head -c 2 "$work/letter_out/brief.doc" | od -An -tx1 | tr -d ' ') == 0101 ]] ||
  { echo "the letter example wrote no document file" >&2; exit 1; }
grep -q "Frau Müller" "$work/letter_out/brief.txt" ||
  { echo "the letter example's UTF-8 export lacks the umlaut" >&2; exit 1; }
echo "letter example: ok"

# The program and the Lua module where they were installed.
[[ $("$prefix/bin/bureau" call JUL_DATUM 1 1 2000) == 2451545 ]] || { echo "bureau call failed" >&2; exit 1; }
echo "bureau program: ok"
# The shipped scripts come from the installed data folder.
[[ -f $prefix/share/bureau/scripts/edit.lua ]] || { echo "edit.lua is not installed" >&2; exit 1; }
[[ $("$prefix/bin/bureau" edit --keys /dev/null --dump | head -1) == *"F1 Hilfe" ]] ||
  { echo "the installed bureau edit failed" >&2; exit 1; }
echo "bureau edit: ok"
[[ -f $prefix/$libdir/bureau/bureau-pdf.so ]] || { echo "the PDF module is not installed" >&2; exit 1; }
"$prefix/bin/bureau" convert --to-pdf "$prefix/share/doc/bureau/examples/brief.doc" "$work/brief.pdf" &&
  [[ $(head -c 5 "$work/brief.pdf") == "%PDF-" ]] || { echo "the installed bureau made no PDF" >&2; exit 1; }
echo "bureau convert --to-pdf: ok"
[[ $(LUA_CPATH="$prefix/$cmod/?.so" LD_PRELOAD="${BUREAU_LUA_PRELOAD:-}" lua5.4 -e 'print(require("bureau").JUL_DATUM(1, 1, 2000))') == 2451545 ]] ||
  { echo "the installed Lua module failed" >&2; exit 1; }
echo "Lua module: ok"

# The manual page, readable by man, and the shell completions.
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man1/bureau.1" 2>/dev/null | grep -q "bureau call" ||
    { echo "the installed manual page does not read" >&2; exit 1; }
else
  grep -q '^\.TH "bureau" "1"' "$prefix/share/man/man1/bureau.1" ||
    { echo "the installed manual page is missing" >&2; exit 1; }
fi
bash -n "$prefix/share/bash-completion/completions/bureau" &&
  grep -q "^#compdef bureau" "$prefix/share/zsh/site-functions/_bureau" ||
  { echo "the shell completions are missing" >&2; exit 1; }
echo "manual page and completions: ok"
