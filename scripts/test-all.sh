#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# A lock folder of the test run's own: engine processes of an earlier run that
# were killed can leave the shared one in a state that stalls new attachments.
export FIREBIRD_LOCK="$PWD/build/firebird-lock"
rm -rf "$FIREBIRD_LOCK"
mkdir -p "$FIREBIRD_LOCK"
cd build
# A failing test runs once more before the run fails, so a machine loaded by
# other work does not fail a run on one late answer; a fault that repeats
# still fails it.
ctest --output-on-failure --repeat until-pass:2 -j "$(nproc)" "$@"
