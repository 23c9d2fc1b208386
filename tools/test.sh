#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end through Apache,
# browser). Installs what it needs first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
