# Sourced by the build scripts: compiles through ccache when it is
# installed (scripts/setup.sh installs it), so that a build of a tree
# compiled before on this machine, in any folder, recompiles only what
# changed. Paths under the source tree are hashed relative to it, so a
# fresh clone elsewhere finds the same objects. Sets `cache_flags` for cmake.
cache_flags=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  cache_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
