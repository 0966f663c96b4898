#!/usr/bin/env bash
# The test suite under the sanitizers, each in a build folder of its own:
#   1. every test under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. the threaded parts (dispatcher, jobs, file list, the client's token
#      cache, the HTTP server and the local service under load, the CLI,
#      the window's worker bridge) under ThreadSanitizer.
#
#   scripts/sanitize.sh [asan|tsan|all]     (default all)
#
# Every process the tests start (the test programs, vocalith-cli,
# vocalith-speechd, build_3party, vocalith-espeak-host) writes its sanitizer reports to a log
# folder; any report there fails the run, even from a child whose exit code
# no test looks at. From clean with -j 6 here: ASan+UBSan about 4 minutes
# of build and 2 of tests, TSan 1 and 1 (about 23 minutes in all on two
# cores; the TSan part alone about 6). Settings (optional): SANITIZE_JOBS (default 6),
# SANITIZE_ASAN_BUILD (build-asan), SANITIZE_TSAN_BUILD (build-tsan),
# SANITIZE_ASAN_TARGETS (the programs to build and test under ASan+UBSan;
# default every one) and SANITIZE_TSAN_TARGETS (default the list below).
# A build folder that is configured already is used as it is: CI's stage
# (scripts/harden.sh) points ASan+UBSan at the fuzz build, whose libraries
# carry the same sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}
jobs=${SANITIZE_JOBS:-6}
asan_build=${SANITIZE_ASAN_BUILD:-build-asan}
tsan_build=${SANITIZE_TSAN_BUILD:-build-tsan}

# The test programs of the threaded parts; ctest runs the tests they hold.
tsan_targets=(dispatch_test jobs_tts_test jobs_stt_test jobs_parts_test vl_file_list_tests
  cloud_speech_client_test cloud_segment_synthesizer_test cloud_transport_test
  engine_speechd_test local_speechd_load_test engine_request_handler_test cli_test ui_test
  vocalith-cli vocalith-speechd build_3party)
# The lists may span lines.
words() { tr -s ' \n\t' ' ' <<<"$1"; }
tsan_filter=(-E '_NOT_BUILT$')
if [ -n "${SANITIZE_TSAN_TARGETS:-}" ]; then
  read -r -a tsan_targets <<<"$(words "$SANITIZE_TSAN_TARGETS")"
  tsan_filter=(-L "^($(words "$SANITIZE_TSAN_TARGETS" | xargs | tr ' ' '|'))\$")
fi
asan_targets=()
if [ -n "${SANITIZE_ASAN_TARGETS:-}" ]; then read -r -a asan_targets <<<"$(words "$SANITIZE_ASAN_TARGETS")"; fi

configure() {
  local dir=$1 sanitizers=$2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVOCALITH_SANITIZE="$sanitizers" -DVOCALITH_TEST_TIMEOUT="${SANITIZE_TEST_TIMEOUT:-900}" >/dev/null
  fi
}

# Fails when any process left a report in the log folder.
check_reports() {
  local logs=$1 name=$2
  local found
  found=$(find "$logs" -type f -size +0 2>/dev/null | sort)
  if [ -z "$found" ]; then
    echo "sanitize: $name: no reports"
    return 0
  fi
  echo "sanitize: $name: reports in $logs:"
  for f in $found; do
    echo "== $f"
    head -40 "$f"
  done
  return 1
}

run_ctest() {
  local dir=$1
  shift
  local rc=0
  # As in scripts/test.sh, a failed test runs once more: the sanitizers
  # slow everything several times over, and a short time limit in a test
  # can trip on a loaded machine; a real fault fails both times.
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
    --repeat until-pass:2 "$@" \
    >"$dir/sanitize-ctest.log" 2>&1 || rc=$?
  grep -E '^[0-9]+% tests passed|tests failed|Total Test time' "$dir/sanitize-ctest.log" || true
  if [ "$rc" -ne 0 ]; then
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Child aborted|Subprocess aborted)\)' "$dir/sanitize-ctest.log" || true
  fi
  return "$rc"
}

failed=0

if [ "$what" = all ] || [ "$what" = asan ]; then
  start=$SECONDS
  configure "$asan_build" address,undefined
  asan_filter=()
  if [ "${#asan_targets[@]}" -gt 0 ]; then
    cmake --build "$asan_build" -j "$jobs" --target "${asan_targets[@]}"
    # Each test carries its program's name as its label.
    asan_filter=(-L "^($(IFS='|'; echo "${asan_targets[*]}"))\$")
  else
    cmake --build "$asan_build" -j "$jobs"
  fi
  built=$SECONDS
  logs=$root/$asan_build/sanitizer-logs
  rm -rf "$logs" && mkdir -p "$logs"
  export ASAN_OPTIONS="detect_leaks=1:log_path=$logs/asan"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
  rc=0
  run_ctest "$asan_build" "${asan_filter[@]}" || rc=$?
  check_reports "$logs" "ASan+UBSan" || rc=1
  unset ASAN_OPTIONS UBSAN_OPTIONS
  echo "sanitize: ASan+UBSan: build $((built - start)) s, tests $((SECONDS - built)) s"
  [ "$rc" -eq 0 ] || failed=$((failed + 1))
fi

if [ "$what" = all ] || [ "$what" = tsan ]; then
  start=$SECONDS
  configure "$tsan_build" thread
  cmake --build "$tsan_build" -j "$jobs" --target "${tsan_targets[@]}"
  built=$SECONDS
  logs=$root/$tsan_build/sanitizer-logs
  rm -rf "$logs" && mkdir -p "$logs"
  # A few tests fork a child that stands for another process of the
  # program and dies without exec; TSan would refuse its threads.
  export TSAN_OPTIONS="die_after_fork=0:halt_on_error=0:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp:log_path=$logs/tsan"
  rc=0
  # Only the programs built above: the rest stand in ctest as NOT_BUILT.
  run_ctest "$tsan_build" "${tsan_filter[@]}" || rc=$?
  check_reports "$logs" "TSan" || rc=1
  unset TSAN_OPTIONS
  echo "sanitize: TSan: build $((built - start)) s, tests $((SECONDS - built)) s"
  [ "$rc" -eq 0 ] || failed=$((failed + 1))
fi

if [ "$failed" -ne 0 ]; then
  echo "sanitize: FAILED"
  exit 1
fi
echo "sanitize: passed"
