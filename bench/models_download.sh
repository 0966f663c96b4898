#!/usr/bin/env bash
# The model download against curl in the same run, and the two ways a
# download is cut short, from the hub (or the mirror in HF_ENDPOINT):
#   pull_ratio:   wall time of "vocalith-cli models pull whisper-tiny" (nine
#                 files, each asked about, fetched, checked) over curl
#                 fetching the same nine files one after another
#   checked_ratio: the same over curl doing what the pull does: a HEAD for
#                 the ETag, the GET, the digest (sha256sum / git
#                 hash-object) and a sync of each file
#   weights_s:    our time for model.safetensors alone (151 MB)
#   resume:       the pull killed with SIGKILL in the weights, run again:
#                 the bytes it kept and the Range it asked for
#   mismatch:     the kept part spoiled by hand before the second run: the
#                 checksum refuses it and the file is removed
# Usage: BUILD=build bench/models_download.sh   (run from anywhere)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
RUNS="${RUNS:-3}"
CLI="$BUILD/bin/vocalith-cli"
HUB="${HF_ENDPOINT:-https://huggingface.co}"
REPO=openai/whisper-tiny
FILES=(config.json generation_config.json preprocessor_config.json tokenizer.json vocab.json merges.txt
       added_tokens.json special_tokens_map.json model.safetensors)

cmake --build "$BUILD" --target vocalith-cli >/dev/null
curl -sfI --max-time 20 "$HUB/$REPO/resolve/main/config.json" >/dev/null \
  || { echo "models_download: $HUB cannot be reached" >&2; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vl-models-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
now() { date +%s.%N; }
weights="$WORK/m/whisper-tiny/model.safetensors"
# The weights gone and unrecorded, so the next pull fetches them again.
forget_weights() { rm -f "$weights" && sed -i '/^model.safetensors\t/d' "$WORK/m/whisper-tiny/.verified"; }
# A pull killed with SIGKILL once 40 MB of the weights are in their part file.
pull_killed_in_weights() {
  local pid size
  "$CLI" models pull whisper-tiny --models "$WORK/m" --quiet &
  pid=$!
  for _ in $(seq 2000); do
    size=$(stat -c %s "$weights.part" 2>/dev/null || echo 0)
    [ "$size" -gt 40000000 ] && break
    sleep 0.005
  done
  kill -KILL "$pid"; wait "$pid" 2>/dev/null || true
}

for run in $(seq "$RUNS"); do
  rm -rf "$WORK/m" "$WORK/c"; mkdir -p "$WORK/c"
  t0=$(now)
  for f in "${FILES[@]}"; do curl -sfL -o "$WORK/c/$f" "$HUB/$REPO/resolve/main/$f"; done
  t1=$(now)
  rm -rf "$WORK/c"; mkdir -p "$WORK/c"
  t5=$(now)
  for f in "${FILES[@]}"; do
    curl -sfI -o /dev/null "$HUB/$REPO/resolve/main/$f"
    curl -sfL -o "$WORK/c/$f" "$HUB/$REPO/resolve/main/$f"
    if [ "$f" = model.safetensors ]; then sha256sum "$WORK/c/$f" >/dev/null; else git hash-object "$WORK/c/$f" >/dev/null; fi
    sync "$WORK/c/$f"
  done
  t6=$(now)
  t1=$(now)
  "$CLI" models pull whisper-tiny --models "$WORK/m" --quiet
  t2=$(now)
  cmp -s "$WORK/c/model.safetensors" "$weights" || { echo "models_download: weights differ from curl's" >&2; exit 1; }
  forget_weights
  t3=$(now)
  "$CLI" models pull whisper-tiny --models "$WORK/m" --quiet
  t4=$(now)
  awk -v c="$(echo "$t5 - $t0" | bc)" -v k="$(echo "$t6 - $t5" | bc)" -v o="$(echo "$t2 - $t1" | bc)" \
      -v w="$(echo "$t4 - $t3" | bc)" -v r="$run" \
    'BEGIN { printf "run %d: curl %.2f s, curl checked %.2f s, ours %.2f s, pull_ratio %.2f, checked_ratio %.2f, weights_s %.2f (%.0f MB/s)\n", r, c, k, o, o / c, o / k, w, 151.06 / w }'
done

# Killed in the weights, then run again.
rm -rf "$WORK/m"
pull_killed_in_weights
kept=$(stat -c %s "$weights.part")
echo "resume: killed with $kept bytes in model.safetensors.part; final name present: $([ -e "$weights" ] && echo yes || echo no)"
"$CLI" models pull whisper-tiny --models "$WORK/m" 2>&1 | grep 'model.safetensors' | sed 's/^/resume: /'
echo "resume: sha256 $(sha256sum "$weights" | cut -c1-16)... (the hub's ETag: $(curl -sI "$HUB/$REPO/resolve/main/model.safetensors" | tr -d '\r' | awk -F'"' 'tolower($0) ~ /^(x-linked-etag|etag):/ {print substr($2,1,16); exit}')...)"

# A kept part with wrong bytes in it: refused after the resume, removed.
forget_weights
pull_killed_in_weights
printf 'spoiled' | dd of="$weights.part" bs=1 seek=1000000 conv=notrunc status=none
set +e
"$CLI" models pull whisper-tiny --models "$WORK/m" 2>&1 | grep -E 'model.safetensors|checksum' | sed 's/^/mismatch: /'
set -e
echo "mismatch: final name present: $([ -e "$weights" ] && echo yes || echo no), part present: $([ -e "$weights.part" ] && echo yes || echo no)"
"$CLI" models list --models "$WORK/m" | head -1 | sed 's/^/mismatch: list: /'
