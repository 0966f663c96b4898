#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD=${BUILD:-build}
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 900
