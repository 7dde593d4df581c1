#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the main job through the stand-in
# host on an embedded SQLite host database: the host home is created, the
# add-in is loaded and initialised.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build
home="${ADDIN_HOME:-$PWD/build/home}"
host=build/bin/addin-host

"$host" --home "$home" init
"$host" --home "$home" load
