#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), makes the two embedded databases in the
# data folder on first use, and starts the register program there.
# Data folder: $OXR2_DATA, default ~/.local/share/oxr2
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
DATA="${OXR2_DATA:-$HOME/.local/share/oxr2}"
mkdir -p "$DATA"
if [ ! -f "$DATA/OXRKBV.FDB" ] || [ ! -f "$DATA/STATIC.FDB" ]; then
  ./build/register/db/oxr2-newdb "$DATA"
  # The demo reference data set, applied to the new static database as run files.
  ./build/register/exchange/oxr2-demodata "$DATA" testdata/static-demo || echo "the demo data set was not applied" >&2
fi
export OXR2_DATA="$DATA"
exec ./build/register/oxr2 "$@"
