#!/usr/bin/env bash
# Figures of the conversion core with the local engine, measured in one run:
#   100 text files of 2 KB to mp3 on 2 cores: files per minute and the share
#   of the time outside the engine;
#   one long recording to txt: the job on 1 recognizer against the engine
#   alone on the same PCM, the speed-up on N recognizers and N cores, and the
#   peak memory of a 1-minute recording against the long one.
# MINUTES sets the long recording's length (default 60), JOBS the recognizer
# counts to try (default "2 4").
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
MINUTES=${MINUTES:-60}
JOBS=${JOBS:-"2 4"}
cmake -S . -B "$BUILD" -DVOCALITH_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vl_jobs_bench >/dev/null
BENCH="$BUILD/bin/vl_jobs_bench"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data"
mkdir -p "$WORK/texts" "$WORK/out"

value() { grep "^$1 " | awk '{print $2}'; }
cores() { seq -s, 0 $(($1 - 1)); }

# 100 files of 2 KB of English sentences.
for i in $(seq -w 1 100); do
  text=""
  while [ ${#text} -lt 2000 ]; do
    text="$text File $i tells sentence number ${#text}, spoken by the local engine. "
  done
  printf '%s' "${text:0:2048}" >"$WORK/texts/t$i.txt"
done
tts=$(taskset -c "$(cores 2)" "$BENCH" tts-batch "$WORK/texts" "$WORK/out")
echo "$tts"

# Recordings of 1 and $MINUTES minutes from Debian's English test speech.
DATA=/usr/share/pocketsphinx/test/data/librivox
make_recording() {  # minutes output
  local parts=() total=0
  while [ "$total" -lt $(($1 * 60)) ]; do
    for f in "$DATA"/*.wav; do parts+=("$f"); done
    total=$((total + 24))
  done
  sox "${parts[@]}" "$2" trim 0 $(($1 * 60))
}
make_recording 1 "$WORK/short.wav"
make_recording "$MINUTES" "$WORK/long.wav"

# The engine alone and the job on one recognizer run at the same time, each
# on a core of its own: on a shared machine the speed of a core drifts by a
# third over minutes, which would swamp the difference between two runs.
taskset -c 0 "$BENCH" stt-engine "$WORK/long.wav" >"$WORK/engine.txt" &
engine_pid=$!
one=$(taskset -c 1 "$BENCH" stt "$WORK/long.wav" 1 "$WORK/out")
wait "$engine_pid"
engine=$(value engine_seconds <"$WORK/engine.txt")
wall1=$(echo "$one" | value stt_wall_seconds)
short=$(taskset -c 0 "$BENCH" stt "$WORK/short.wav" 1 "$WORK/out")
echo "recording_minutes $MINUTES"
echo "engine_alone_seconds $engine"
echo "job_1_seconds $wall1"
awk -v w="$wall1" -v e="$engine" 'BEGIN { printf "stt_overhead %.3f\n", w / e - 1 }'
for n in $JOBS; do
  [ "$n" -le "$(nproc)" ] || continue
  wn=$(taskset -c "$(cores "$n")" "$BENCH" stt "$WORK/long.wav" "$n" "$WORK/out" | value stt_wall_seconds)
  echo "job_${n}_seconds $wn"
  awk -v a="$wall1" -v b="$wn" -v n="$n" 'BEGIN { printf "speedup_%d %.2f (%.2f x N)\n", n, a / b, a / b / n }'
done
rss1=$(echo "$short" | value stt_peak_rss_kb)
rssn=$(echo "$one" | value stt_peak_rss_kb)
echo "rss_1min_kb $rss1"
echo "rss_${MINUTES}min_kb $rssn"
awk -v a="$rssn" -v b="$rss1" 'BEGIN { printf "rss_ratio %.2f\n", a / b }'
