#!/bin/bash
# Word errors of the local recognizers on Debian's English test recordings
# joined into one of about 100 s (four rounds of the five), read in fixed
# 10 s chunks and in chunks cut at pauses. Optional argument: a Whisper
# model folder (e.g. ~/.local/share/Vocalith/models/whisper-base).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD" -DVOCALITH_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vl_cut_wer -j "${JOBS:-6}" >/dev/null
DATA=/usr/share/pocketsphinx/test/data/librivox
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
parts=()
for round in 1 2 3 4; do for f in "$DATA"/*.wav; do parts+=("$f"); done; done
sox "${parts[@]}" -t raw -r 16000 -b 16 -e signed -c 1 "$WORK/long.raw"
echo "recording_seconds $(soxi -D "${parts[@]}" | awk '{s += $1} END {printf "%.1f", s}')"
"$BUILD/bin/vl_cut_wer" "$WORK/long.raw" "$@" >"$WORK/out.txt"
ref=$(for round in 1 2 3 4; do sed -E 's/<\/?s>//g; s/\(.*\)//' "$DATA/transcription"; done | tr '\n' ' ')
/usr/bin/python3 - "$WORK/out.txt" "$ref" <<'PY'
import sys
lines = dict(l.rstrip("\n").split(" ", 1) if " " in l else (l.strip(), "") for l in open(sys.argv[1]))
ref = sys.argv[2].lower().split()
def wer(hyp):
    # Whisper writes "Mr." and "ill-disposed"; the transcripts spell words out.
    h = hyp.lower().replace("mr.", "mister")
    for mark in ",.?!;:-":
        h = h.replace(mark, " ")
    h = h.split()
    d = list(range(len(h) + 1))
    for i, r in enumerate(ref, 1):
        prev, d[0] = d[0], i
        for j, w in enumerate(h, 1):
            prev, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, prev + (r != w))
    return 100.0 * d[len(h)] / len(ref)
for k in ("fixed10", "pauses"):
    print(f"{k}_chunks {lines.get(k + '_chunks', '?')}")
    print(f"{k}_wer_percent {wer(lines.get(k, '')):.1f}")
PY
