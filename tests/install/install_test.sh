#!/usr/bin/env bash
# Installs into a temporary prefix and checks what a desktop would find there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quarvel bin/gzp share/applications/quarvel.desktop \
         share/mime/packages/quarvel-gzp.xml share/icons/hicolor/scalable/apps/quarvel.svg \
         share/icons/hicolor/48x48/apps/quarvel.png share/icons/hicolor/256x256/apps/quarvel.png \
         share/man/man1/gzp.1; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
[[ -x "$prefix/bin/quarvel" && -x "$prefix/bin/gzp" ]] || fail "programs not executable"
"$prefix/bin/gzp" --version >/dev/null || fail "installed gzp does not run"

desktop-file-validate "$prefix/share/applications/quarvel.desktop" || fail "desktop entry invalid"
grep -qx 'Exec=quarvel %f' "$prefix/share/applications/quarvel.desktop" || fail "Exec line"
grep -q 'MimeType=application/x-giants-gzp;' "$prefix/share/applications/quarvel.desktop" ||
  fail "desktop entry does not claim the archive type"

# The type must be recognised by content alone, under a name without the extension.
update-mime-database "$prefix/share/mime"
sample=$(mktemp -d)
trap 'rm -rf "$prefix" "$sample"' EXIT
printf '\x01\xf1\x08\x66\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$sample/archive.bin"
printf 'not an archive at all' >"$sample/other.bin"
: >"$sample/empty.gzp"
query() { XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
          xdg-mime query filetype "$1" 2>/dev/null; }
[[ "$(query "$sample/archive.bin")" == application/x-giants-gzp ]] || fail "magic bytes not recognised"
[[ "$(query "$sample/empty.gzp")" == application/x-giants-gzp ]] || fail "*.gzp glob not recognised"
[[ "$(query "$sample/other.bin")" != application/x-giants-gzp ]] || fail "other files claimed"
echo "install: all checks passed"
