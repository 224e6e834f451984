#!/usr/bin/env bash
# The package as a user gets it, checked without installing it: made by
# scripts/package.sh, its files and dependencies listed, its menu entries and
# AppStream data validated, lintian without errors, and the programs run
# from the package unpacked into a temporary folder.
#   package-check.sh <source folder> <build folder>
set -euo pipefail
SRC=$1 BUILD=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# Nothing of the tools' own (caches, settings) lands outside the test's folder.
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache XDG_DATA_HOME=$T/home/.local/share
mkdir -p "$HOME"
fail() { echo "FAILED: $*" >&2; exit 1; }

deb=$(bash "$SRC/scripts/package.sh" "$BUILD" | tail -n 1)
[ -f "$deb" ] || fail "no package made"
echo "package: $deb"

# The files a user needs, where Debian keeps them.
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' > "$T/files"
for f in /usr/bin/oxr2 /usr/bin/rdx /usr/bin/oxr2-newdb /usr/bin/oxr2-demodata \
         /usr/lib/herdvane/oxr2-upgrade /usr/lib/herdvane/rdx-readersim \
         /usr/lib/herdvane/firebird/firebird.conf /usr/lib/herdvane/firebird/firebird.msg \
         /usr/lib/herdvane/firebird/intl \
         /usr/share/herdvane/demo/static/CONTROL.TXT /usr/share/herdvane/demo/static/1.OXR \
         /usr/share/herdvane/guide/index.html /usr/share/herdvane/guide/images/main-window.png \
         /usr/share/applications/org.herdvane.oxr2.desktop /usr/share/applications/org.herdvane.rdx.desktop \
         /usr/share/metainfo/org.herdvane.oxr2.metainfo.xml /usr/share/metainfo/org.herdvane.rdx.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.herdvane.oxr2.svg \
         /usr/share/icons/hicolor/scalable/apps/org.herdvane.rdx.svg \
         /usr/share/man/man1/oxr2.1.gz /usr/share/man/man1/rdx.1.gz \
         /usr/share/doc/herdvane/copyright /usr/share/doc/herdvane/changelog.gz; do
  grep -qx "$f" "$T/files" || fail "$f is not in the package"
done
if grep -q "$BUILD\|/usr/local" "$T/files"; then fail "the package names the build tree or /usr/local"; fi
if grep -q "\.\(cpp\|h\)$\|CMakeLists.txt$" "$T/files"; then fail "the package holds sources"; fi

# Dependencies: the libraries the programs link, plus the engine and gbak.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in firebird3.0-server-core firebird3.0-utils libfbclient2 libqt6widgets6 libcurl4 libftdi1-2; do
  grep -q "\b$d\b" <<< "$depends" || fail "Depends lacks $d"
done

dpkg-deb -x "$deb" "$T/root"
desktop-file-validate "$T"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$T"/root/usr/share/metainfo/*.xml
lintian --fail-on error --tag-display-limit 0 "$deb"

# The programs run from where they were unpacked, with their own parts.
version=$("$T/root/usr/bin/oxr2" --version)
[ "$version" = "$(dpkg-deb -f "$deb" Version).0" ] || fail "oxr2 --version printed '$version'"
"$T/root/usr/bin/rdx" --help | grep -q "^Usage: rdx" || fail "rdx --help"
help=$("$T/root/usr/bin/oxr2" --help)
grep -qx "Engine configuration:  $T/root/usr/lib/herdvane/firebird" <<< "$help" || fail "oxr2 --help: $help"
grep -qx "User guide:            $T/root/usr/share/herdvane/guide/index.html" <<< "$help" || fail "oxr2 --help: $help"
export FIREBIRD_LOCK=$T/lock
mkdir -p "$FIREBIRD_LOCK"
"$T/root/usr/bin/oxr2-newdb" "$T/data"
"$T/root/usr/bin/oxr2-demodata" --register "$T/data" > /dev/null
[ -f "$T/data/Import/3.OXR" ] || fail "oxr2-demodata did not find the demo data beside it"
echo "package checked"
