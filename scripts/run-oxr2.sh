#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh) and starts the register program from
# the build tree. On a data folder without databases the program itself
# offers to create a new register (and to load the demo data).
# Data folder: $OXR2_DATA, default ~/.local/share/oxr2
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# In the build tree rdx does not lie beside oxr2.
export OXR2_RDX="${OXR2_RDX:-$PWD/build/reader_manager/shell/rdx}"
exec ./build/register/oxr2 "$@"
