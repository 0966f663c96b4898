#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the main job: a batch
# conversion of the bundled sample text to Mp3 with the local speech engine,
# or, on a machine with a display, the desktop window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD=${BUILD:-build}
# With a display, the main job is the window; without one, the batch sample.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$BUILD/bin/vocalith" ]; then
  exec "$BUILD/bin/vocalith" "$@"
fi
if [ -x "$BUILD/bin/vocalith-cli" ] && [ -f samples/sample.txt ]; then
  exec "$BUILD/bin/vocalith-cli" tts --service local --format mp3 --out "${OUT:-$PWD/out}" samples/sample.txt
fi
exec "$BUILD/bin/vocalith-cli" --help
