#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the programs and the tests need,
# then configures and builds into ./build. Safe to run again: it only installs
# what is missing and rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev
  firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libftdi1-dev
  libgtest-dev libgmock-dev
  python3 python3-pyftpdlib python3-openssl openssl
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  fonts-liberation2 poppler-utils
  lintian file desktop-file-utils appstream
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
# Debian starts a system-wide Firebird service on install; the programs use the
# embedded engine and the tests start their own server, so it is not needed.

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
fi
cmake --build build -j "$(nproc)"
