#!/usr/bin/env bash
# Installs into a temporary prefix and checks what a desktop would find there.
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quarvel bin/gzp share/applications/invalid.quarvel.quarvel.desktop \
         share/mime/packages/quarvel-gzp.xml share/icons/hicolor/scalable/apps/invalid.quarvel.quarvel.svg \
         share/icons/hicolor/48x48/apps/invalid.quarvel.quarvel.png share/icons/hicolor/256x256/apps/invalid.quarvel.quarvel.png \
         share/man/man1/gzp.1.gz share/man/man1/quarvel.1.gz share/bash-completion/completions/gzp \
         share/metainfo/invalid.quarvel.quarvel.metainfo.xml; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
[[ -x "$prefix/bin/quarvel" && -x "$prefix/bin/gzp" ]] || fail "programs not executable"
"$prefix/bin/gzp" --version >/dev/null || fail "installed gzp does not run"
# Help and version answer without a window, so without a display too.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/quarvel" --help) ||
  fail "quarvel --help exits with a failure"
[[ "$help" == "usage: quarvel [ARCHIVE]"* ]] || fail "quarvel --help: $help"
[[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/quarvel" --version)" == \
   "quarvel $version" ]] ||
  fail "quarvel --version does not print the project's version"
for page in gzp quarvel; do
  warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1) || fail "$page.1 does not render"
  [[ -z "$warnings" ]] || fail "$page.1: $warnings"
  MANPATH="$prefix/share/man" man -w "$page" >/dev/null || fail "man does not find $page"
done
bash "$(dirname "$0")/completion_test.sh" "$prefix/share/bash-completion/completions/gzp" \
  "$prefix/bin" || fail "gzp completion"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/invalid.quarvel.quarvel.metainfo.xml" ||
  fail "AppStream metadata invalid"

desktop-file-validate "$prefix/share/applications/invalid.quarvel.quarvel.desktop" || fail "desktop entry invalid"
grep -qx 'Exec=quarvel %f' "$prefix/share/applications/invalid.quarvel.quarvel.desktop" || fail "Exec line"
grep -q 'MimeType=application/x-giants-gzp;' "$prefix/share/applications/invalid.quarvel.quarvel.desktop" ||
  fail "desktop entry does not claim the archive type"

# The type must be recognised by content alone, under a name without the extension.
XDG_DATA_DIRS="$prefix/share:/usr/share" update-mime-database "$prefix/share/mime"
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
# The desktop database of the prefix maps the archive type to the window.
update-desktop-database "$prefix/share/applications"
grep -q '^application/x-giants-gzp=invalid.quarvel.quarvel.desktop' "$prefix/share/applications/mimeinfo.cache" ||
  fail "update-desktop-database does not map the archive type to invalid.quarvel.quarvel.desktop"
echo "install: all checks passed"
