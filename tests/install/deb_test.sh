#!/usr/bin/env bash
# Builds the two Debian packages, checks their contents, dependencies and metadata, runs
# lintian on them, and installs and removes them: for real when running as root with
# neither package installed and nothing else to fetch, else as apt-get's simulation.
set -euo pipefail
build=$1
hardening=${2:-hardened}  # "plain" for a build without the hardening flags
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
gzp_deb=$(ls "$out"/gzp_*.deb)
debs=("$gzp_deb")
if [[ -x "$build/ui/quarvel" ]]; then
  quarvel_deb=$(ls "$out"/quarvel_*.deb)
  debs+=("$quarvel_deb")
fi

# has DEB FILE...: the package holds every FILE.
has() {
  local deb=$1
  shift
  dpkg-deb -c "$deb" | awk '{print $6}' >"$out/list.txt"
  for f in "$@"; do grep -qx "./$f" "$out/list.txt" || fail "$(basename "$deb") lacks $f"; done
}
docs() { echo "usr/share/doc/$1/copyright usr/share/doc/$1/changelog.Debian.gz"; }
# The outputs are taken whole before grep reads them: under pipefail a grep -q that stops
# early would make its writer's broken pipe fail the test, or hide a match.
installed() { [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == *"ok installed" ]]; }

# shellcheck disable=SC2046
has "$gzp_deb" usr/bin/gzp usr/share/man/man1/gzp.1.gz usr/share/bash-completion/completions/gzp \
  $(docs gzp)
gzp_depends=$(dpkg-deb -f "$gzp_deb" Depends)
echo "gzp Depends: $gzp_depends"
[[ "${gzp_depends,,}" != *qt* ]] || fail "gzp depends on Qt"
[[ "$(dpkg-deb -c "$gzp_deb")" != *quarvel* ]] || fail "gzp holds files of the window"

if [[ -n "${quarvel_deb:-}" ]]; then
  metainfo=usr/share/metainfo/invalid.quarvel.quarvel.metainfo.xml
  # shellcheck disable=SC2046
  has "$quarvel_deb" usr/bin/quarvel usr/share/man/man1/quarvel.1.gz \
    usr/share/applications/invalid.quarvel.quarvel.desktop usr/share/mime/packages/quarvel-gzp.xml \
    usr/share/icons/hicolor/scalable/apps/invalid.quarvel.quarvel.svg usr/share/icons/hicolor/48x48/apps/invalid.quarvel.quarvel.png \
    "$metainfo" $(docs quarvel)
  if grep -q 'bin/gzp$' <<<"$(dpkg-deb -c "$quarvel_deb")"; then fail "quarvel holds gzp"; fi
  quarvel_depends=$(dpkg-deb -f "$quarvel_deb" Depends)
  echo "quarvel Depends: $quarvel_depends"
  # libqt6svg6 also holds the icon engine that draws the button pictures.
  for lib in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-qpa-plugins; do
    [[ "$quarvel_depends" == *"$lib"* ]] || fail "quarvel does not depend on $lib"
  done
  dpkg-deb -x "$quarvel_deb" "$out/root"
  desktop-file-validate "$out/root/usr/share/applications/invalid.quarvel.quarvel.desktop" ||
    fail "desktop entry invalid"
  # The metainfo's web addresses are not fetched: the check must not need a network.
  appstreamcli validate --pedantic --no-net --explain "$out/root/$metainfo" || fail "AppStream metadata invalid"
fi

for deb in "${debs[@]}"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
done

# Errors and warnings fail; lintian's note about running as root is not a finding.
lintian_status=0
lintian --fail-on error,warning "${debs[@]}" >"$out/lintian.raw" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$out/lintian.raw" >"$out/lintian.txt" || true
cat "$out/lintian.txt"
[[ $lintian_status -eq 0 && ! -s "$out/lintian.txt" ]] || fail "lintian found problems"
echo "lintian: no errors, no warnings"

# The programs are built with Debian's hardening flags: lintian's info and pedantic tags name
# none missing, and the dynamic section binds every symbol at start-up in a PIE. A sanitizer
# build is not hardened (the sanitizers and fortify do not go together), so it is not checked.
if [[ "$hardening" == hardened ]]; then
  lintian -I --pedantic "${debs[@]}" >"$out/lintian-info.txt" 2>&1 || true
  if grep 'hardening-' "$out/lintian-info.txt"; then fail "lintian finds hardening missing"; fi
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$out/hardened"
  done
  for program in "$out"/hardened/usr/bin/*; do
    dynamic=$(readelf -d "$program")
    [[ "$dynamic" == *"(FLAGS)"*"BIND_NOW"* && "$dynamic" == *"(FLAGS_1)"*"NOW"*"PIE"* ]] ||
      fail "$(basename "$program") is not a PIE bound at start-up"
  done
  echo "hardening: every program is a PIE with BIND_NOW; lintian names no hardening missing"
else
  echo "hardening: not checked, this build is not hardened"
fi

apt_get install --simulate "${debs[@]}" >"$out/simulate.txt" 2>&1 ||
  { cat "$out/simulate.txt"; fail "packages cannot be installed here"; }
to_install=$(grep -c '^Inst ' "$out/simulate.txt" || true)
# One real install on the machine at a time, whichever build tree runs this test.
if [[ "$(id -u)" -eq 0 ]]; then
  exec 9>/run/lock/quarvel-deb-test.lock
  flock -w 900 9 || fail "another run of this test holds /run/lock/quarvel-deb-test.lock"
fi
installed_already=0
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  if installed "$name"; then installed_already=1; fi
done
if [[ "$(id -u)" -ne 0 || $installed_already -eq 1 || $to_install -ne ${#debs[@]} ]]; then
  echo "install: simulated only (root: $([[ "$(id -u)" -eq 0 ]] && echo yes || echo no)," \
       "already installed: $installed_already, packages to fetch besides: $((to_install - ${#debs[@]})))"
  echo "deb: all checks passed"
  exit 0
fi

# For real: every file of the packages in place and working, then gone after the purge.
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
files=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}'; done)
purge() { apt_get purge -y -qq "${names[@]}" >"$out/purge.txt" 2>&1; }
trap 'purge || true; rm -rf "$out"' EXIT
apt_get install -y -qq "${debs[@]}" >"$out/install.txt" 2>&1 ||
  { cat "$out/install.txt"; fail "apt-get install"; }
while read -r f; do [[ -e "$f" ]] || fail "installed package lacks $f"; done <<<"$files"
[[ "$(/usr/bin/gzp --version)" =~ ^gzp\ [0-9.]+$ ]] || fail "installed gzp --version"
man -w gzp >/dev/null || fail "man gzp finds no page"
if [[ -n "${quarvel_deb:-}" ]]; then
  [[ "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/quarvel --version)" =~ ^quarvel\ [0-9.]+$ ]] ||
    fail "installed quarvel --version"
  printf '\x01\xf1\x08\x66\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$out/archive.bin"
  [[ "$(xdg-mime query filetype "$out/archive.bin" 2>/dev/null)" == application/x-giants-gzp ]] ||
    fail "the system's MIME database does not know the archive type after the install"
fi
purge || { cat "$out/purge.txt"; fail "apt-get purge"; }
trap 'rm -rf "$out"' EXIT
for name in "${names[@]}"; do
  if installed "$name"; then fail "$name still installed"; fi
  [[ ! -e /usr/share/doc/$name ]] || fail "left behind after removal: /usr/share/doc/$name"
done
while read -r f; do [[ ! -e "$f" ]] || fail "left behind after removal: $f"; done <<<"$files"
if grep -rqs 'x-giants-gzp' /usr/share/mime/packages /usr/share/mime/application; then
  fail "the archive type is left in the system's MIME database"
fi
echo "install: installed for real, checked, purged; nothing left behind"
echo "deb: all checks passed"
