#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the main job through the stand-in
# host on an embedded SQLite host database: a sample tester file is generated
# with the project's own schema code, a fresh host home is created, and the
# sample is imported as a person does it with the import dialog; the import's
# log and what the host database then holds are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build
host=build/bin/addin-host
work=build/main-job
rm -rf "$work"
mkdir -p "$work"

sample=$(build/tools/make_sample_tester_file "$work/sample-tester.db")
echo "sample tester file: $sample"
"$host" --home "$work/home" init
# One result of the sample was saved without a tester's name: the import asks
# for it, and this name is the answer.
"$host" --home "$work/home" import "$sample" --tester-name "A. Neumann"
