#!/usr/bin/env bash
# Builds the Debian package and checks its contents and dependencies.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/quarvel_*.deb)
echo "contents of $(basename "$deb"):"
dpkg-deb -c "$deb" | awk '{print $6}' | tee "$out/list.txt"
for f in ./usr/bin/quarvel ./usr/bin/gzp ./usr/share/applications/quarvel.desktop \
         ./usr/share/mime/packages/quarvel-gzp.xml ./usr/share/man/man1/gzp.1; do
  grep -qx "$f" "$out/list.txt" || fail "package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
  [[ "$depends" == *"$lib"* ]] || fail "package does not depend on $lib"
done
# Every dependency must be installable on this Debian release.
apt-get install --simulate -qq "$deb" >/dev/null || fail "package cannot be installed here"
echo "deb: all checks passed"
