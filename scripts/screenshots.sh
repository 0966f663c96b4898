#!/usr/bin/env bash
# Renders every window of the desktop program to PNG files in OUTDIR, on a
# private Xvfb display: in Chinese at 1010 x 660, at 1.5x scaling, and in
# English. usage: scripts/screenshots.sh OUTDIR
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:?usage: scripts/screenshots.sh OUTDIR}
BUILD=${BUILD:-build}
TOOL="$BUILD/bin/ui_screens"
[ -x "$TOOL" ] || { echo "screenshots: build first ($TOOL is missing)" >&2; exit 1; }
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
# A private data folder and home: the shots never touch the user's files.
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
shoot() {  # name-prefix, then environment assignments
  local dir="$OUT/$1"; shift
  mkdir -p "$dir"
  env HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/data" QT_QPA_PLATFORM=xcb "$@" \
    xvfb-run -a -s "-screen 0 1600x1100x24 -nolisten tcp" "$TOOL" "$dir"
}
shoot zh LANG=zh_CN.UTF-8 LANGUAGE=zh_CN
# With a Whisper model installed (the tests' whisper-tiny, when a test run
# has pulled it): the recognition languages offer 自动识别 too.
if [ -d "$BUILD/test-models/whisper-tiny" ]; then
  WHISPER_HOME=$(mktemp -d)
  trap 'rm -rf "$HOME_DIR" "$WHISPER_HOME"' EXIT
  mkdir -p "$WHISPER_HOME/data/Vocalith" "$OUT/zh_whisper"
  printf '[App]\nModelsFolder=%s\n' "$(cd "$BUILD/test-models" && pwd)" >"$WHISPER_HOME/data/Vocalith/config.ini"
  env HOME="$WHISPER_HOME" XDG_DATA_HOME="$WHISPER_HOME/data" QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 LANGUAGE=zh_CN \
    xvfb-run -a -s "-screen 0 1600x1100x24 -nolisten tcp" "$TOOL" "$OUT/zh_whisper"
fi
shoot zh_scaled LANG=zh_CN.UTF-8 LANGUAGE=zh_CN QT_SCALE_FACTOR=1.5
shoot en LANG=en_US.UTF-8 LANGUAGE=en
