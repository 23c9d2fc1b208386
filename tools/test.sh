#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end through Apache,
# browser). Installs what it needs first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

tools/install-deps.sh
# The browser tests' driver: playwright-core, which drives the chromium of
# the Debian packages (no browser download). Only the tests need it.
if [[ -f tests/e2e/package-lock.json && ! -d tests/e2e/node_modules/playwright-core ]]; then
  echo "Installing the browser tests' driver (npm ci in tests/e2e)"
  (cd tests/e2e && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
# (One build at a time in the build folder: another command's build there
# is waited for.)
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
