#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [--sanitize] [build-dir]
# Default build folder: build (or build-asan with --sanitize). Warnings are
# errors; ADDIN_WARNINGS_AS_ERRORS=OFF in the environment lets them through.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=OFF
dir=""
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=ON ;;
    *) dir="$a" ;;
  esac
done
[ -n "$dir" ] || { [ "$sanitize" = ON ] && dir=build-asan || dir=build; }

# ccache, where the machine has it, lets several checkouts share compiled objects.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$dir" -G Ninja -DADDIN_SANITIZE="$sanitize" -DADDIN_WARNINGS_AS_ERRORS="${ADDIN_WARNINGS_AS_ERRORS:-ON}" "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
