#!/usr/bin/env bash
# Fuzzes the reading of tester files with libFuzzer: builds the fuzz target
# with clang (coverage, AddressSanitizer with leak checks,
# UndefinedBehaviorSanitizer), writes the seed corpus with the project's
# tester-file builder and runs the fuzzer on it.
#
# Usage: scripts/fuzz.sh [seconds] [build-dir]   (default 600 s, build-fuzz)
# A finding stops the run with its input saved as crash-*, leak-*, timeout-*
# or oom-* in the build folder's fuzz/findings; copied into fuzz/regressions,
# it becomes a regression case of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
dir="${2:-build-fuzz}"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DADDIN_FUZZ=ON -DADDIN_SANITIZE=ON \
  -DADDIN_BUILD_TESTS=OFF -DADDIN_BUILD_BENCH=OFF -DADDIN_WARNINGS_AS_ERRORS="${ADDIN_WARNINGS_AS_ERRORS:-ON}" \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_tester_reader fuzz_tester_reader_check

work="$dir/fuzz"
rm -rf "$work/seeds" "$work/corpus"
mkdir -p "$work/seeds" "$work/corpus" "$work/findings"
"$dir/bin/fuzz_tester_reader_check" --write-seeds "$work/seeds" fuzz/regressions >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "fuzz: reading tester files for ${seconds} s"
# The new corpus goes first (libFuzzer adds what it finds there); seeds and
# kept regressions are read from the others.
"$dir/bin/fuzz_tester_reader" "$work/corpus" "$work/seeds" fuzz/regressions \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/findings/" -print_final_stats=1
