#!/usr/bin/env bash
# Our Whisper against faster-whisper (CTranslate2, int8) on the same audio,
# weights and threads, in one run: its greedy, beam-5 and batched modes
# against our whisper_bench (inference only) and our whole CLI process.
# faster-whisper comes from PyPI into a venv under the build folder; its
# converter turns the same openai/whisper-* weights into its own format.
# Usage: BUILD=build bench/whisper/faster_whisper_ratios.sh [--models base] [--threads 1,2,4]
#        [--minutes 10] [--reps 3]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD=${BUILD:-$ROOT/build}
MODELS=${MODELS:-/tmp/vocalith-models}
for bin in whisper_bench vocalith-cli; do
  [ -x "$BUILD/bin/$bin" ] || { echo "build with -DVOCALITH_BENCH=ON first ($BUILD/bin/$bin missing)"; exit 1; }
done
VENV="$BUILD/faster-whisper-venv"
if [ ! -x "$VENV/bin/python" ]; then
  python3 -m venv "$VENV"
  "$VENV/bin/pip" install --quiet "faster-whisper==1.2.1"
fi
# The converter runs on Debian's torch (python3-torch) and the transformers
# of scripts/install-whisper-reference.sh, which the converter of
# CTranslate2 4.5 still speaks to; the models it writes load in the newest.
CONVERTER="$BUILD/ct2-converter-venv"
if [ ! -x "$CONVERTER/bin/ct2-transformers-converter" ]; then
  bash "$ROOT/scripts/install-whisper-reference.sh"
  /usr/bin/python3 -m venv --system-site-packages "$CONVERTER"
  "$CONVERTER/bin/pip" install --quiet "ctranslate2==4.5.0"
fi
models=base
for ((i = 1; i <= $#; i++)); do [ "${!i}" = --models ] && { j=$((i + 1)); models=${!j}; }; done
for m in ${models//,/ }; do
  bash "$ROOT/scripts/fetch-test-model.sh" "openai/whisper-$m" "$MODELS" \
    config.json generation_config.json preprocessor_config.json vocab.json added_tokens.json \
    tokenizer_config.json tokenizer.json special_tokens_map.json merges.txt normalizer.json \
    model.safetensors >/dev/null
done
exec "$VENV/bin/python" "$ROOT/bench/whisper/faster_whisper_ratios.py" "$BUILD" "$MODELS" "$@"
