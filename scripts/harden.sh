#!/usr/bin/env bash
# CI's hardening stage, after the suite (scripts/test.sh runs it when
# VOCALITH_HARDEN=1, as .ci/run sets):
#   1. every fuzz target for a short bounded time, as many at once as there
#      are cores (scripts/fuzz.sh; fails on a crash, leak or time-out);
#   2. the fast unit tests under ASan+UBSan, built in the same folder as
#      the fuzz targets (its libraries carry both sanitizers already, so
#      only the test programs are compiled again);
#   3. the dispatcher, jobs and session tests and the window's tests (its
#      bridge from the workers to the GUI thread) under ThreadSanitizer.
# About 7 minutes on two cores from clean (fuzz build and runs 3, the
# ASan+UBSan tests 2.5, the TSan build and tests 2). Settings (optional):
#   HARDEN_FUZZ_SECONDS  seconds per fuzz target (default 10)
#   HARDEN_BUILD         the clang build folder (default build-harden)
#   HARDEN_TSAN_BUILD    the ThreadSanitizer build folder (default build-tsan)
#   HARDEN_JOBS          build and test jobs (default the cores)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HARDEN_BUILD:-build-harden}
tsan_build=${HARDEN_TSAN_BUILD:-build-tsan}
jobs=${HARDEN_JOBS:-$(nproc)}
seconds=${HARDEN_FUZZ_SECONDS:-10}

# Unit tests of the layers that hold no long end-to-end runs.
asan_targets="vl_support_tests vl_model_tests text_encoding_test segment_reader_test
  subtitle_writer_test text_problem_test cloud_http_text_test cloud_transport_test
  cloud_speech_client_test cloud_segment_synthesizer_test cloud_engine_choice_test
  dispatch_test jobs_parts_test vl_app_tests update_test crash_test startup_test cli_parts_test"
# The threaded parts: the dispatcher and its window sink, the jobs' parts,
# the session over the real jobs (with the local service and the
# document helper it starts), and the window, whose workers reach it
# through the Qt window sink and prompter (about 15 s under TSan).
tsan_targets="dispatch_test jobs_parts_test vl_app_tests ui_test vocalith-speechd build_3party"

# These programs take seconds each; a hung one is cut off after four
# minutes and run again instead of holding CI for ten. The limit is set
# when a build folder is first configured.
test_timeout=${SANITIZE_TEST_TIMEOUT:-240}

start=$SECONDS
echo "harden: fuzz targets ${seconds} s each, ${jobs} at once; ASan+UBSan: $(echo $asan_targets | wc -w) test programs; TSan: $tsan_targets"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOCALITH_FUZZ=ON -DVOCALITH_TESTS=ON -DVOCALITH_NEURAL_VOICES=OFF \
    -DVOCALITH_TEST_TIMEOUT="$test_timeout" >/dev/null
fi

failed=()
fuzz_start=$SECONDS
# A fixed seed, so a finding in CI comes back the same way on a developer's
# machine (FUZZ_SEED= for a random one).
FUZZ_SEED=${FUZZ_SEED-1} FUZZ_BUILD=$build FUZZ_BUILD_JOBS=$jobs FUZZ_PARALLEL=$jobs bash scripts/fuzz.sh "$seconds" || failed+=(fuzz)
fuzz_time=$((SECONDS - fuzz_start))

san_start=$SECONDS
SANITIZE_TEST_TIMEOUT=$test_timeout \
SANITIZE_JOBS=$jobs SANITIZE_ASAN_BUILD=$build SANITIZE_TSAN_BUILD=$tsan_build \
  SANITIZE_ASAN_TARGETS="$asan_targets" SANITIZE_TSAN_TARGETS="$tsan_targets" \
  bash scripts/sanitize.sh all || failed+=(sanitizers)
san_time=$((SECONDS - san_start))

summary="fuzz ${fuzz_time} s, sanitizers ${san_time} s, in all $((SECONDS - start)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "harden: FAILED (${failed[*]}); $summary"
  exit 1
fi
echo "harden: passed; $summary"
