#!/usr/bin/env bash
# Takes the pictures of the user guide (doc/guide/images/*.png) from the
# program's own windows under a virtual display, so they show the program
# as it is:  scripts/guide-screenshots.sh [display number, default 99]
# Needs a build (scripts/setup.sh) and Xvfb; it touches nothing but the
# pictures and its own temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:-99}"
cmake --build build --target oxr2-guide-shots
T=$(mktemp -d)
Xvfb ":$N" -screen 0 1600x1000x24 -nolisten tcp > "$T/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill "$XVFB"; rm -rf "$T"' EXIT
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$N" ] && break; sleep 0.1; done
mkdir -p "$T/lock" "$T/home"
env DISPLAY=":$N" QT_QPA_PLATFORM=xcb HOME="$T/home" XDG_CONFIG_HOME="$T/home/.config" \
    FIREBIRD_LOCK="$T/lock" RDX_DATA="$T/rdx" OXR2_FTP_SERVER=127.0.0.1:9 \
    build/doc/oxr2-guide-shots doc/guide/images
