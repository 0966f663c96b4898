#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in their own build
# folder and runs each for a bounded time; fails on any crash, leak,
# time-out or out-of-memory.
#
#   scripts/fuzz.sh [SECONDS]
#
# SECONDS per target: the argument, else FUZZ_SECONDS, else 60. Twelve
# targets at 60 s take 12 minutes one at a time, plus about a minute of
# build (2.5 minutes on two cores); FUZZ_PARALLEL=6 runs them in 2 minutes
# on six cores. CI on two cores: FUZZ_SECONDS=20 FUZZ_PARALLEL=2, about
# 5 minutes with the build.
# Other settings, all optional:
#   FUZZ_BUILD     build folder (default build-fuzz)
#   FUZZ_TARGETS   names to run, e.g. "settings segment_reader" (default all)
#   FUZZ_PARALLEL  targets run at once (default 1)
#   FUZZ_TMPDIR    where the targets' input files go (default /dev/shm)
#   FUZZ_SEED      libFuzzer's seed, for a run that can be repeated (default random)
# The corpus grows in FUZZ_BUILD/corpus/<target> from run to run; a crasher
# is kept as FUZZ_BUILD/artifacts/<target>/crash-... and its log in
# FUZZ_BUILD/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-${FUZZ_SECONDS:-60}}
build=${FUZZ_BUILD:-build-fuzz}
parallel=${FUZZ_PARALLEL:-1}
all_targets="text_encoding segment_reader settings service_replies request_handler update_reply hub_headers whisper_metadata
  form_encoding docx_xml docx_package doc_reader doc_streams document_roundtrip audio_input"
targets=${FUZZ_TARGETS:-$all_targets}

# Longest input per target: large enough for the structure each reads (a
# segment boundary, a compound file), small enough to stay fast.
max_len_of() {
  case $1 in
    form_encoding) echo 1024 ;;
    settings) echo 4096 ;;
    doc_reader | doc_streams | docx_package) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOCALITH_FUZZ=ON -DVOCALITH_TESTS=OFF >/dev/null
fi
build_targets=(build_3party doc_streams_seed)
for t in $targets; do build_targets+=("${t}_fuzz"); done
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-6}" --target "${build_targets[@]}"

rm -rf "$build/seeds"
bash fuzz/make_seeds.sh "$build/seeds" "$build/bin" >/dev/null
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

scratch=${FUZZ_TMPDIR:-}
if [ -z "$scratch" ]; then
  scratch=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" artifacts="$build/artifacts/$t" log="$build/logs/$t.log"
  local tmp
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$t"
  # The targets write their inputs to files; each run gets its own folder,
  # in memory where there is a tmpfs (five times the executions of a disk).
  tmp=$(mktemp -d "$scratch/vl-fuzz-$t.XXXXXX")
  local rc=0 lsan=${LSAN_OPTIONS:-}
  case $t in
    # libgsf's own leak on damaged directories (see the file).
    doc_reader | doc_streams | document_roundtrip)
      lsan="fast_unwind_on_malloc=0:suppressions=$root/scripts/sanitizers/lsan-gsf.supp${lsan:+:$lsan}" ;;
  esac
  LSAN_OPTIONS=$lsan TMPDIR=$tmp "$build/bin/${t}_fuzz" "$corpus" "$build/seeds/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_of "$t")" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} >"$log" 2>&1 || rc=$?
  rm -rf "$tmp"
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    printf '%-20s %6s s %12s runs  ok\n' "$t" "$seconds" "${execs:-?}"
  else
    printf '%-20s %6s s %12s runs  FAILED (exit %s, see %s)\n' "$t" "$seconds" "${execs:-?}" "$rc" "$log"
    grep -m3 -E 'ERROR|SUMMARY|property failed|runtime error' "$log" | sed 's/^/    /' || true
  fi
  return "$rc"
}

failed=0
pids=()
names=()
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  wait "$pid" || failed=$((failed + 1))
}
for t in $targets; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  while [ "${#pids[@]}" -ge "$parallel" ]; do wait_one; done
done
while [ "${#pids[@]}" -gt 0 ]; do wait_one; done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: $failed target(s) failed"
  exit 1
fi
echo "fuzz: all targets ran ${seconds} s without a finding"
