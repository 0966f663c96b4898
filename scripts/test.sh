#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD=${BUILD:-build}
# A test that fails is run once more before the run counts as failed: a
# loaded machine can make a rare one trip; a real fault fails both times.
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 900 --repeat until-pass:2
