#!/usr/bin/env bash
# Fetches the ONNX speech runtime from PyPI (pinned by version and hash in
# scripts/neural-runtime.txt) and unpacks its C API header and libraries
# into a folder of the project: third_party/sherpa-onnx unless a folder is
# given. Build with -DVOCALITH_NEURAL_VOICES=ON to use it. Safe to run
# again; the folder is replaced whole, never left half-unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
DEST=${1:-third_party/sherpa-onnx}
PYTHON=${PYTHON:-/usr/bin/python3}
HEADER=sherpa_onnx/include/sherpa-onnx/c-api/c-api.h

if [ -f "$DEST/include/sherpa-onnx/c-api/c-api.h" ] && [ -f "$DEST/lib/libsherpa-onnx-c-api.so" ] &&
   cmp -s scripts/neural-runtime.txt "$DEST/neural-runtime.txt"; then
  echo "install-neural-runtime: present in $DEST"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$PYTHON" -m pip download --quiet --no-deps --only-binary :all: --require-hashes \
  -r scripts/neural-runtime.txt -d "$work/wheel"
wheel=$(ls "$work"/wheel/*.whl)
"$PYTHON" - "$wheel" "$work/unpacked" <<'PY'
import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
PY
[ -f "$work/unpacked/$HEADER" ] || { echo "install-neural-runtime: the wheel has no $HEADER" >&2; exit 1; }

mkdir -p "$(dirname "$DEST")"
stage=$(mktemp -d "$DEST.new.XXXXXX")
cp -r "$work/unpacked/sherpa_onnx/include" "$work/unpacked/sherpa_onnx/lib" "$stage/"
cp scripts/neural-runtime.txt "$stage/"
chmod 755 "$stage"
rm -rf "$DEST.old"
[ -e "$DEST" ] && mv "$DEST" "$DEST.old"
mv "$stage" "$DEST"
rm -rf "$DEST.old"
echo "install-neural-runtime: unpacked into $DEST"
