#!/usr/bin/env bash
# What flushing every output to the disk before it takes its name costs: a
# batch of 100 texts of CHARS characters (default 2000, the jobs benchmark's
# batch; CHARS=30 is the worst case, where the flush is a large share) to
# FORMAT (default mp3) with the local engine, run by the
# vocalith-cli of this build and by one built without the flushes
# (REFERENCE_CLI, e.g. the previous release's build), alternately, three
# times each; prints the medians and their ratio.
# The outputs go to OUT_BASE (default: the build folder), which should lie
# on a real disk: on tmpfs a flush costs nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
CLI=${CLI:-$BUILD/bin/vocalith-cli}
: "${REFERENCE_CLI:?set REFERENCE_CLI to a vocalith-cli without the flushes}"
OUT_BASE=${OUT_BASE:-$BUILD}
WORK=$(mktemp -d)
OUT=$(mktemp -d "$OUT_BASE/flush-bench-XXXXXX")
trap 'rm -rf "$WORK" "$OUT"' EXIT
export XDG_DATA_HOME="$WORK/data"
mkdir -p "$WORK/texts"
CHARS=${CHARS:-2000}
FORMAT=${FORMAT:-mp3}
for i in $(seq -w 1 100); do
  text="Sentence number $i."
  while [ ${#text} -lt "$CHARS" ]; do text="$text The batch goes on with another plain sentence."; done
  echo "$text" > "$WORK/texts/t$i.txt"
done

run() {  # prints the seconds one batch takes
  rm -rf "$OUT"/* "$OUT"/.[!.]* 2>/dev/null || true
  local start end
  start=$(date +%s.%N)
  "$1" tts --service local --format "$FORMAT" --quiet --out "$OUT" "$WORK/texts" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | sed -n 2p; }

with=() without=()
for round in 1 2 3; do
  without+=("$(run "$REFERENCE_CLI")")
  with+=("$(run "$CLI")")
done
a=$(printf '%s\n' "${without[@]}" | median)
b=$(printf '%s\n' "${with[@]}" | median)
printf 'without flushes: %.2f s  with flushes: %.2f s  (medians of 3, 100 files of %s characters to %s)\n' "$a" "$b" "$CHARS" "$FORMAT"
printf 'cost of the flushes: %+.1f %%\n' "$(echo "($b / $a - 1) * 100" | bc -l)"
