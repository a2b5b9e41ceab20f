#!/usr/bin/env bash
# Installs what is missing, builds Quarvel and starts it on the demo archive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build run
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)"

demo=build/demo.gzp
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # The install step is shown only when missing, with sudo only where there is one to use.
  install=""
  if ! command -v xvfb-run >/dev/null; then
    install="apt-get install -y xvfb"
    if [[ "$(id -u)" -ne 0 ]]; then
      if command -v sudo >/dev/null; then install="sudo $install"; else install="su -c '$install'"; fi
    fi
    install+=" && "
  fi
  echo "No display found. To run the window without one, use a virtual display:" >&2
  echo "  ${install}xvfb-run -a build/ui/quarvel $demo" >&2
  exit 1
fi
exec build/ui/quarvel "$demo"
