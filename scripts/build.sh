#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [--sanitize] [build-dir]
# Default build folder: build (or build-asan with --sanitize).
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

cmake -S . -B "$dir" -G Ninja -DADDIN_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "$(nproc)"
