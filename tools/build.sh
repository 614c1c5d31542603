#!/usr/bin/env bash
# Configures and builds the application and the tests in build/ (or $QUORIN_BUILD_DIR); given
# targets, those alone (./run.sh builds the program only).
# QUORIN_SANITIZE=1: clang with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
# QUORIN_JOBS: the number of compilers run at once (the machine's processors by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
options=()
if [ "${QUORIN_SANITIZE:-0}" = 1 ]; then
  build="${QUORIN_BUILD_DIR:-$root/build-asan}"
  options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON)
else
  build="${QUORIN_BUILD_DIR:-$root/build}"
fi
if command -v ccache >/dev/null 2>&1; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null

# The automatic moc step does not notice headers added after its last run: when the set of
# headers changes, make it scan again.
# Folders that do not exist yet are skipped (find would fail the pipeline under pipefail).
list=$(cd "$root" && { find core scene widgets app blocks project net runtime editor ui update tests -name '*.h' 2>/dev/null || true; } | sort | md5sum)
if [ "$(cat "$build/.header-list" 2>/dev/null)" != "$list" ]; then
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  find "$build" -name ParseCache.txt -path '*_autogen.dir/*' -delete 2>/dev/null || true
  echo "$list" > "$build/.header-list"
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j"${QUORIN_JOBS:-$(nproc)}" ${targets[@]+"${targets[@]}"}
