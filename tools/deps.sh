#!/usr/bin/env bash
# Installs those Debian packages of the named lists (tools/packages-NAME.txt) that are
# not installed yet. Safe to run again: with nothing missing it changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for list in "$@"; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    # A package whose triggers are still to run (another install in progress) is installed.
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ ! "$status" =~ ^(install|hold)\ ok\ (installed|triggers-pending|triggers-awaited)$ ]]; then
      missing+=("$pkg")
    fi
  done <"tools/packages-$list.txt"
done

((${#missing[@]})) || exit 0
sudo=()
if [[ "$(id -u)" -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing: ${missing[*]}" >&2
    echo "Without sudo, install them as root: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
# Another apt-get (an unattended upgrade, a second build) holds the lock for a while.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq "${missing[@]}"
