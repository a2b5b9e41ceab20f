#!/usr/bin/env bash
# Installs what is missing, builds Quarvel with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build test
jobs=$(nproc)

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
