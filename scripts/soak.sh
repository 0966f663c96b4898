#!/usr/bin/env bash
# Soak: many short items in one run, memory and descriptors watched.
#   1. ITEMS_CLI (default 1000) short texts to MP3 through the local engine
#      in one vocalith-cli run; its /proc/PID/status (VmRSS) and /proc/PID/fd
#      are sampled while it runs.
#   2. ITEMS_UI (default 200) short texts dropped into the window on a
#      private Xvfb display and converted in one start (tests/ui/ui_soak).
# Each reports RSS and open descriptors once 50 items are done and at the
# end (the end must stay within 10 % of the first; single samples and the
# medians or fewest of five), and the temp files left.
# Not a ctest: it takes minutes. Exit 1 when a bound is broken.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
ITEMS_CLI=${ITEMS_CLI:-1000}
ITEMS_UI=${ITEMS_UI:-200}
[ -f "$BUILD/build.ninja" ] || [ -f "$BUILD/Makefile" ] || bash scripts/build.sh
cmake --build "$BUILD" -j "${JOBS:-6}" --target vocalith-cli ui_soak >/dev/null

work=$(mktemp -d /tmp/vocalith-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

within10() {  # within10 FIRST LAST: LAST at most 10 % above FIRST
  [ "$2" -le $(( $1 + $1 / 10 )) ]
}

echo "== command line: $ITEMS_CLI texts through the local engine"
mkdir -p "$work/src" "$work/out" "$work/data"
for i in $(seq 1 "$ITEMS_CLI"); do echo "Short text number $i." > "$work/src/t$i.txt"; done
XDG_DATA_HOME="$work/data" "$BUILD/bin/vocalith-cli" tts --service local --format mp3 --json \
  --out "$work/out" "$work/src" > "$work/cli.json" 2> "$work/cli.err" &
pid=$!
rss50= fds50= rssEnd= fdsEnd= tempEnd= doneEnd= partsEnd=
while kill -0 "$pid" 2>/dev/null; do
  done_=$(wc -l < "$work/cli.json")
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l || true)
  if [ -n "$rss" ] && [ "$fds" -gt 0 ]; then
    if [ -z "$rss50" ] && [ "$done_" -ge 50 ]; then rss50=$rss; fds50=$fds; fi
    echo "$done_ $rss $fds" >> "$work/samples"
    # The last sample the process still answers is "the end".
    rssEnd=$rss; fdsEnd=$fds; doneEnd=$done_
    # Beside the run folder's lock and its record of part files.
    tempEnd=$(find "$work/data/Vocalith/temp" -type f ! -name lock ! -name parts 2>/dev/null | wc -l || true)
    partsEnd=$(cat "$work"/data/Vocalith/temp/run-*/parts 2>/dev/null | wc -c || true)
  fi
  sleep 0.2
done
wait "$pid" && rc=0 || rc=$?
ok=$(grep -c '"ok":true' "$work/cli.json" || true)
outputs=$(find "$work/out" -name '*.mp3' | wc -l)
left=$(find "$work/data/Vocalith/temp" -mindepth 1 2>/dev/null | wc -l || true)
echo "  exit $rc, $ok ok of $ITEMS_CLI, $outputs outputs"
echo "  RSS after 50: ${rss50:-?} KiB, at the end ($doneEnd done): ${rssEnd:-?} KiB"
echo "  open fds after 50: ${fds50:-?}, at the end: ${fdsEnd:-?}"
# Single samples swing with the encoder's passing buffers: the medians of
# the five samples from 50 items on and of the last five, beside them.
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# fiveFrom DONE COLUMN: that column of the first five samples with at least
# DONE items finished (awk stops itself: a reader closing the pipe early
# would end the script under pipefail).
fiveFrom() { awk -v d="$1" -v c="$2" '$1 >= d && n++ < 5 {print $c}' "$work/samples"; }
rssMid50=$(fiveFrom 50 2 | median)
rssMidEnd=$(tail -5 "$work/samples" | cut -d' ' -f2 | median)
# Descriptors: an item in work holds one or two files open for a moment; a
# leak raises the fewest seen, so the fewest of five samples are compared.
fdsMid50=$(fiveFrom 50 3 | sort -n | awk 'NR == 1')
fdsMidEnd=$(tail -5 "$work/samples" | cut -d' ' -f3 | sort -n | awk 'NR == 1')
echo "  RSS medians of five samples: after 50 ${rssMid50} KiB, at the end ${rssMidEnd} KiB" \
     "($(awk -v a="$rssMid50" -v b="$rssMidEnd" 'BEGIN {printf "%+.1f", 100 * (b - a) / a}') %)"
# The allocator's per-thread arenas fill up over the first thousand or so
# items and then hold steady, so growth from 50 on overstates what an item
# costs; the second half of the run shows what keeps growing.
half=$(( ITEMS_CLI / 2 ))
rssMidHalf=$(fiveFrom "$half" 2 | median)
echo "  RSS growth per item over the second half: $(awk -v a="$rssMidHalf" -v b="$rssMidEnd" \
     -v n="$(( doneEnd - half ))" 'BEGIN {printf "%.2f", (n > 0 ? (b - a) / n : 0)}') KiB"
echo "  open fds, fewest of five samples: after 50 ${fdsMid50}, at the end ${fdsMidEnd}"
echo "  temp files at the last sample: ${tempEnd:-?} (record of part files: ${partsEnd:-?} bytes);" \
     "entries left in temp/ after exit: $left"
if [ "$rc" -ne 0 ] || [ "$ok" -ne "$ITEMS_CLI" ] || [ -z "$rss50" ] || ! within10 "$rssMid50" "$rssMidEnd" ||
   ! within10 "$fdsMid50" "$fdsMidEnd" || [ "$left" -ne 0 ]; then
  echo "  FAILED"; status=1
fi

echo "== window: $ITEMS_UI texts under Xvfb"
if VL_SOAK_ITEMS="$ITEMS_UI" "$BUILD/bin/ui_soak" > "$work/ui.log" 2>&1; then
  grep -E "^(window soak|  )" "$work/ui.log"
else
  grep -E "^(window soak|  )|Failure|Expected|Which is|Value of" "$work/ui.log" || tail -20 "$work/ui.log"
  echo "  FAILED"; status=1
fi
exit $status
