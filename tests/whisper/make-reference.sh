#!/usr/bin/env bash
# Test fixture: reference values of the test model on one recording, from
# transformers (installed on demand). When the model or the reference
# cannot be had, OUT/unavailable says why and the numerics tests skip.
# Usage: make-reference.sh SOURCE_DIR MODEL_DIR WAV OUT
set -uo pipefail
src=$1 model=$2 wav=$3 out=$4
mkdir -p "$out"
rm -f "$out/unavailable" "$out/meta.json"
if [ ! -f "$model/.complete" ]; then
  echo "the test model was not downloaded" > "$out/unavailable"
  exit 0
fi
if ! log=$(bash "$src/scripts/install-whisper-reference.sh" 2>&1); then
  echo "transformers cannot be installed: $log" | tee "$out/unavailable"
  exit 0
fi
if ! log=$(/usr/bin/python3 "$src/tests/whisper/whisper_reference.py" "$model" "$wav" "$out" 2>&1); then
  echo "the reference failed: $log" | tee "$out/unavailable"
  exit 1
fi
echo "reference values written to $out"
