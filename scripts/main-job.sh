#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the main job through the stand-in
# host on an embedded SQLite host database, as a round trip:
#   1. a sample tester file is generated with the project's own schema code
#      and imported into a fresh host home as a person does it with the
#      import dialog; the import's log, the host database's counts and the
#      measurements outside their limits (the sample's failed insulation
#      test) are printed;
#   2. the host's inventory devices are exported into a new tester file; the
#      run's messages and what the file holds are printed;
#   3. the tester's part: a test result is added for every exported device
#      (an exported file holds no results, and the import refuses a file
#      without results);
#   4. that file is imported into a second fresh host home, printing its log,
#      counts and measurements outside their limits (none: every device
#      passed), so the same devices and customers arrive there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build
host=build/bin/addin-host
work=build/main-job
rm -rf "$work"
mkdir -p "$work"

# The host's test results outside their limits, read from the home's host
# database: report, test function, measurement, value, unit and limit.
outside_limits() {
  local rows
  rows=$(sqlite3 -readonly -separator " | " "$1/host.db" \
    "SELECT '  report ' || r.REPORT_NO, i.FUNC_NAME, i.WS_DSCR, t.RSLT_VALUE || coalesce(' ' || t.UNIT, ''),
            coalesce('limit min ' || t.LIMIT_MIN, 'limit max ' || t.LIMIT_MAX, 'no limit')
       FROM TestRslt t JOIN TestReportItem i ON i.K_ID = t.K_TEST_REPORT_ITEM_ID
       JOIN TestReport r ON r.REPORT_ID = i.K_REPORT_ID
      WHERE t.TEST_RSLT = 3 ORDER BY t.K_ID")
  if [ -n "$rows" ]; then printf 'measurements outside their limits:\n%s\n' "$rows"
  else echo "measurements outside their limits: none"; fi
}

echo "== 1. import of a sample tester file"
sample=$(build/tools/make_sample_tester_file "$work/sample-tester.db")
echo "sample tester file: $sample"
"$host" --home "$work/home" init
# One result of the sample was saved without a tester's name: the import asks
# for it, and this name is the answer.
"$host" --home "$work/home" import "$sample" --tester-name "A. Neumann"
outside_limits "$work/home"

echo
echo "== 2. export of the host's inventory devices into a new tester file"
"$host" --home "$work/home" export "$work/exported-tester.db"

echo
echo "== 3. the tester measures every exported device"
build/tools/add_tester_results "$work/exported-tester.db"

echo
echo "== 4. import of the measured file into a second fresh host home"
"$host" --home "$work/home2" init
"$host" --home "$work/home2" import "$work/exported-tester.db"
outside_limits "$work/home2"
