#!/usr/bin/env bash
# Times the audio steps against the reference tools in the same run.
#   frontend_ratio: our decode -> 16000 Hz -> mono of a 60-minute 44.1 kHz
#                   stereo MP3, wall time over ffmpeg's soxr (precision 28)
#   mp3_ratio:      our EncodeMp3 of 60 minutes of 16 kHz mono PCM, wall
#                   time over lame --cbr -b 160
#   rss_ratio:      our peak RSS for the 60-minute front end over the
#                   1-minute one (mp3_rss_ratio: the same for the encoder)
# Usage: BUILD=build bench/audio_ratios.sh   (run from anywhere)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
RUNS="${RUNS:-3}"

for tool in ffmpeg lame sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "audio_ratios: $tool is missing" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVOCALITH_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vl_audio_bench >/dev/null
BENCH="$BUILD/bin/vl_audio_bench"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vl-audio-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

make_mp3() {  # seconds out
  sox -V1 -n -r 44100 -c 2 -b 16 -e signed-integer -t wav - synth "$1" pinknoise vol 0.5 \
    | lame --quiet -b 128 - "$2"
}
make_inputs() {
  echo "audio_ratios: making inputs in $WORK" >&2
  make_mp3 60 "$WORK/in_1m.mp3"
  make_mp3 3600 "$WORK/in_60m.mp3"
  sox -V1 -n -r 16000 -c 1 -b 16 -e signed-integer -t raw "$WORK/in_1m.pcm" synth 60 pinknoise vol 0.5
  sox -V1 -n -r 16000 -c 1 -b 16 -e signed-integer -t raw "$WORK/in_60m.pcm" synth 3600 pinknoise vol 0.5
}

# Runs a command with /usr/bin/time; prints "seconds peak_kib".
measure() {
  local log="$WORK/time.log"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>"$WORK/stderr.log" || {
    echo "audio_ratios: failed: $*" >&2; cat "$WORK/stderr.log" >&2; exit 1; }
  tail -n 1 "$log"
}

# Best wall time of $RUNS runs; sets BEST_S and BEST_KIB.
best_of() {
  BEST_S=""; BEST_KIB=0
  local i s kib line
  for ((i = 0; i < RUNS; i++)); do
    line="$(measure "$@")"
    s="${line% *}"; kib="${line#* }"
    if [ -z "$BEST_S" ] || awk -v a="$s" -v b="$BEST_S" 'BEGIN{exit !(a<b)}'; then BEST_S="$s"; fi
    if [ "$kib" -gt "$BEST_KIB" ]; then BEST_KIB="$kib"; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.001; printf "%.3f", a / b }'; }

make_inputs

# Front end.
best_of "$BENCH" frontend "$WORK/in_60m.mp3" "$WORK"
ours_front="$BEST_S"; ours_front_kib="$BEST_KIB"
best_of ffmpeg -v error -y -i "$WORK/in_60m.mp3" -af aresample=resampler=soxr:precision=28 \
  -ar 16000 -ac 1 -f s16le "$WORK/ref_front.pcm"
ref_front="$BEST_S"
best_of "$BENCH" frontend "$WORK/in_1m.mp3" "$WORK"
ours_front_1m_kib="$BEST_KIB"

# MP3 encoder.
best_of "$BENCH" mp3 "$WORK/in_60m.pcm" "$WORK/ours.mp3"
ours_mp3="$BEST_S"; ours_mp3_kib="$BEST_KIB"
best_of lame --quiet --cbr -b 160 -r -s 16 -m m "$WORK/in_60m.pcm" "$WORK/ref.mp3"
ref_mp3="$BEST_S"
best_of "$BENCH" mp3 "$WORK/in_1m.pcm" "$WORK/ours_1m.mp3"
ours_mp3_1m_kib="$BEST_KIB"

echo "frontend: ours ${ours_front}s ffmpeg ${ref_front}s" >&2
echo "mp3: ours ${ours_mp3}s lame ${ref_mp3}s" >&2
echo "rss: front end 60m ${ours_front_kib} KiB 1m ${ours_front_1m_kib} KiB;" \
     "mp3 60m ${ours_mp3_kib} KiB 1m ${ours_mp3_1m_kib} KiB" >&2
echo "frontend_ratio $(ratio "$ours_front" "$ref_front")"
echo "mp3_ratio $(ratio "$ours_mp3" "$ref_mp3")"
echo "rss_ratio $(ratio "$ours_front_kib" "$ours_front_1m_kib")"
echo "mp3_rss_ratio $(ratio "$ours_mp3_kib" "$ours_mp3_1m_kib")"
