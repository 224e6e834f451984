#!/usr/bin/env bash
# Makes the binary Debian package of a build (scripts/setup.sh builds build/):
#   scripts/package.sh [build folder]
# writes <build>/package/herdvane_<version>_<arch>.deb with CPack and prints
# its path. Install it with: apt install ./build/package/herdvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="$(realpath "${1:-build}")"
if [ ! -f "$BUILD/CPackConfig.cmake" ]; then
  echo "no configured build in $BUILD: run scripts/setup.sh first" >&2
  exit 1
fi
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB --config CPackConfig.cmake) >&2
ls "$BUILD"/package/*.deb
