#!/usr/bin/env bash
# Speed of text to speech, measured in one run and printed as ratios:
#   our piper voice against piper-tts (from PyPI, in a venv under the build
#   folder) on the same voice file, threads and 1,941-character text
#   (goal: >= 1.0, ours as fast or faster);
#   our command line against the engine call, for espeak-ng and piper
#   (goal: <= 1.2);
#   a long text (PAGES pages, default 200) as 12 chapters with subtitles
#   and tags against the plain conversion (goal: < 3 % extra);
#   the voice's own rate against 16 kHz: size and time.
# Times are the best of RUNS (default 3). MODELS is a models folder with
# en_US-ljspeech-medium (default: the tests' folder, fetched when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-3}
PAGES=${PAGES:-200}
MODELS=${MODELS:-$BUILD/test-models}
cmake -S . -B "$BUILD" -DVOCALITH_BENCH=ON -DVOCALITH_NEURAL_VOICES=ON >/dev/null
cmake --build "$BUILD" --target vocalith-cli vocalith-espeak-host tts_speed_bench >/dev/null
CLI="$BUILD/bin/vocalith-cli"
VOICE="$MODELS/en_US-ljspeech-medium/en_US-ljspeech-medium.onnx"
[ -f "$VOICE" ] || "$CLI" models pull en_US-ljspeech-medium --models "$MODELS" --quiet
VENV="$BUILD/bench-venv"
if [ ! -x "$VENV/bin/python" ] || ! "$VENV/bin/python" -c 'import piper' 2>/dev/null; then
  python3 -m venv "$VENV"
  "$VENV/bin/pip" install --quiet piper-tts
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data"
TEXT=bench/engine/speed_text.txt
field() { awk -v k="$2" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
now() { date +%s.%N; }
# best wall seconds of RUNS runs of a command
best() {
  local b=999999 t0 t
  for _ in $(seq "$RUNS"); do
    rm -rf "$WORK/out"
    t0=$(now)
    "$@" >/dev/null 2>&1
    t=$(awk -v a="$(now)" -v b="$t0" 'BEGIN {print a - b}')
    b=$(awk -v a="$t" -v b="$b" 'BEGIN {print (a < b) ? a : b}')
  done
  echo "$b"
}

echo "== piper voice against piper-tts ($(wc -m <"$TEXT") characters, $(basename "$VOICE"))"
for threads in 1 2; do
  ours=$("$BUILD/bin/tts_speed_bench" "$MODELS" "$TEXT" "$threads" "$RUNS" | grep '^piper ')
  theirs=$("$VENV/bin/python" bench/engine/piper_tts_time.py "$VOICE" "$TEXT" "$threads" "$RUNS" 2>/dev/null)
  printf '%d thread(s): ours %.3f s (%.1f s of audio), piper-tts %.3f s (%.1f s of audio): piper-tts/ours %s, per audio second %s\n' \
    "$threads" "$(field "$ours" best)" "$(field "$ours" audio)" "$(field "$theirs" best)" "$(field "$theirs" audio)" \
    "$(ratio "$(field "$theirs" best)" "$(field "$ours" best)")" \
    "$(ratio "$(awk -v t="$(field "$theirs" best)" -v a="$(field "$theirs" audio)" 'BEGIN {print t / a}')" \
      "$(awk -v t="$(field "$ours" best)" -v a="$(field "$ours" audio)" 'BEGIN {print t / a}')")"
  [ "$threads" = 2 ] && { OURS2="$ours"; THEIRS2="$theirs"; }
done

echo "== command line against the engine call (Wav, the engine's first call: host start or voice load included)"
engine=$("$BUILD/bin/tts_speed_bench" "$MODELS" "$TEXT" 2 "$RUNS")
cp "$TEXT" "$WORK/speed.txt"
espeak_cli=$(best "$CLI" tts --service local --quiet --format wav --models "$WORK/none" --out "$WORK/out" "$WORK/speed.txt")
piper_cli=$(best "$CLI" tts --service local --quiet --format wav --models "$MODELS" --out "$WORK/out" "$WORK/speed.txt")
espeak_call=$(field "$(grep '^espeak ' <<<"$engine")" first)
piper_call=$(field "$(grep '^piper ' <<<"$engine")" first)
echo "espeak-ng: cli $espeak_cli s, engine call $espeak_call s: $(ratio "$espeak_cli" "$espeak_call")"
echo "piper (2 threads): cli $piper_cli s, engine call $piper_call s: $(ratio "$piper_cli" "$piper_call");" \
     "against piper-tts's first call $(field "$THEIRS2" first) s: $(ratio "$piper_cli" "$(field "$THEIRS2" first)")"

echo "== $PAGES pages as 12 chapters with subtitles and tags, against the plain conversion (espeak-ng, Mp3)"
python3 - "$WORK/book.txt" "$PAGES" <<'PY'
import sys
path, pages = sys.argv[1], int(sys.argv[2])
sentence = "The travellers walked on through the valley while the evening light faded over the hills. "
per_chapter = pages * 1800 // 12
with open(path, "w", encoding="utf-8") as out:
    for c in range(1, 13):
        out.write(f"Chapter {c}\n\n")
        text = ""
        while len(text) < per_chapter:
            text += sentence
            if len(text) % 900 < len(sentence):
                text += "\n\n"
        out.write(text + "\n\n")
PY
plain=$(best "$CLI" tts --service local --quiet --models "$WORK/none" --out "$WORK/out" "$WORK/book.txt")
parts=$(best "$CLI" tts --service local --quiet --models "$WORK/none" --split-chapters --subtitles srt \
  --artist Bench --album Book --out "$WORK/out" "$WORK/book.txt")
echo "plain $plain s, 12 chapters with subtitles and tags $parts s: extra $(awk -v a="$parts" -v b="$plain" 'BEGIN {printf "%.1f %%", (a / b - 1) * 100}')"

echo "== the voice's own rate against 16 kHz (espeak-ng, $PAGES pages)"
for format in mp3 wav; do
  for rate in own 16000; do
    opt=(); [ "$rate" = own ] || opt=(--rate "$rate")
    t=$(best "$CLI" tts --service local --quiet --models "$WORK/none" --format "$format" "${opt[@]}" --out "$WORK/out" "$WORK/book.txt")
    "$CLI" tts --service local --quiet --models "$WORK/none" --format "$format" "${opt[@]}" --out "$WORK/out" "$WORK/book.txt" >/dev/null
    size=$(stat -c %s "$WORK/out/book.$format")
    hz=$(ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 "$WORK/out/book.$format")
    echo "$format $hz Hz: $t s, $size bytes"
    eval "t_${format}_$rate=$t s_${format}_$rate=$size"
  done
  echo "$format own rate / 16 kHz: time $(ratio "$(eval echo \$t_${format}_own)" "$(eval echo \$t_${format}_16000)")," \
       "size $(ratio "$(eval echo \$s_${format}_own)" "$(eval echo \$s_${format}_16000)")"
done
