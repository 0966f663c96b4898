#!/usr/bin/env bash
# Our Whisper code against the transformers pipeline, in one run.
# Models are read from MODELS (default /tmp/vocalith-models/openai/whisper-*,
# fetched with scripts/fetch-test-model.sh when missing).
# Usage: BUILD=build bench/whisper/whisper_ratios.sh [--models tiny,base] [--threads 1,2]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD=${BUILD:-$ROOT/build}
MODELS=${MODELS:-/tmp/vocalith-models}
BIN="$BUILD/bin/whisper_bench"
[ -x "$BIN" ] || { echo "build with -DVOCALITH_BENCH=ON first ($BIN missing)"; exit 1; }
bash "$ROOT/scripts/install-whisper-reference.sh"
for m in tiny base small; do
  bash "$ROOT/scripts/fetch-test-model.sh" "openai/whisper-$m" "$MODELS" \
    config.json generation_config.json preprocessor_config.json vocab.json added_tokens.json \
    tokenizer_config.json tokenizer.json special_tokens_map.json merges.txt normalizer.json \
    model.safetensors >/dev/null
done
exec /usr/bin/python3 "$ROOT/bench/whisper/whisper_ratios.py" "$BIN" "$MODELS" "$@"
