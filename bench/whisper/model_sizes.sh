#!/usr/bin/env bash
# Accuracy, time and memory of the Whisper sizes the catalogue offers, on
# Mandarin synthesized by espeak-ng and on Debian's librivox English test
# speech, at 2 and 4 threads: each model's CER/WER, its seconds per audio
# second (best of the repetitions, load apart) and its peak resident memory.
# The models are pulled into MODELS by the program's own `models pull`
# (the turbo model is 1.5 GB: the first run fetches it).
# Usage: BUILD=build bench/whisper/model_sizes.sh [--models tiny,base,small,large-v3-turbo]
#        [--threads 2,4] [--reps 2]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD=${BUILD:-$ROOT/build}
MODELS=${MODELS:-/tmp/vocalith-store}
for bin in whisper_bench vocalith-cli; do
  [ -x "$BUILD/bin/$bin" ] || { echo "build with -DVOCALITH_BENCH=ON first ($BUILD/bin/$bin missing)"; exit 1; }
done
for tool in espeak-ng sox opencc; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
models=tiny,base,small,large-v3-turbo
for ((i = 1; i <= $#; i++)); do [ "${!i}" = --models ] && { j=$((i + 1)); models=${!j}; }; done
for m in ${models//,/ }; do
  "$BUILD/bin/vocalith-cli" models pull "whisper-$m" --models "$MODELS" --quiet
done
exec python3 "$ROOT/bench/whisper/model_sizes.py" "$BUILD" "$MODELS" "$@"
