#!/usr/bin/env bash
# Sets up a fresh machine, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test through CTest (every benchmark
# among them, at a tiny size, so that a benchmark that no longer runs fails),
# then fuzzes the reading of tester files for a short while (scripts/fuzz.sh
# runs longer).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --sanitize build-asan
# The tests' temporary homes and files go to a memory file system where the
# machine has one with room (mode 1777, as /tmp, for the tests that run as
# another user): the suite syncs thousands of small files, and on a disk that
# other work keeps busy each sync waits far longer than the test runs.
if [ -z "${TMPDIR:-}" ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((4 * 1024 * 1024)) ]; then
  TMPDIR=$(mktemp -d /dev/shm/addin-tests.XXXXXX)
  chmod 1777 "$TMPDIR"
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" | tee build-asan/ctest.log
scripts/fuzz.sh "${FUZZ_SECONDS:-45}"
# The fuzzer's statistics end the output; the suite's verdict closes it again.
echo "fuzzing: no finding"
grep -E '^[0-9]+% tests passed' build-asan/ctest.log
