#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The neural voices are built when their runtime could be fetched.
NEURAL=OFF
[ -f third_party/sherpa-onnx/lib/libsherpa-onnx-c-api.so ] && NEURAL=ON
bash scripts/build.sh -DVOCALITH_NEURAL_VOICES="${VOCALITH_NEURAL_VOICES:-$NEURAL}"
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
CTEST=(ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 900)
FAILED_LOG="$BUILD/Testing/Temporary/LastTestsFailed.log"

# Names of the tests the last ctest run failed ("N:name" lines).
failed_names() { [ -f "$FAILED_LOG" ] && cut -d: -f2- "$FAILED_LOG" | sort; true; }

# The suite with one rerun of what fails; 0 when it passed.
run_suite() {
  rm -f "$FAILED_LOG"
  if "${CTEST[@]}"; then return 0; fi
  first=$(failed_names)
  if [ -z "$first" ]; then
    echo "ctest failed before any test failed" >&2
    return 1
  fi

  # A test that fails is run once more before the run counts as failed: a
  # loaded machine can make a rare one trip; a real fault fails both times.
  # The ones that pass only the second time are named, so a flaky test is
  # seen and mended instead of hidden.
  echo "rerunning the failed tests once: $(echo "$first" | paste -sd' ')"
  rerun_rc=0
  "${CTEST[@]}" --rerun-failed || rerun_rc=$?
  second=""
  [ "$rerun_rc" -ne 0 ] && second=$(failed_names)
  flaky=$(comm -23 <(echo "$first") <(echo "$second") | paste -sd' ')
  [ -n "$flaky" ] && echo "passed only on rerun: $flaky"
  if [ "$rerun_rc" -ne 0 ]; then
    echo "failed twice: $(echo "$second" | paste -sd' ')" >&2
    return 1
  fi
  return 0
}

suite_rc=0
run_suite || suite_rc=$?

# CI (.ci/run) sets VOCALITH_HARDEN=1: then the fuzz targets and the
# sanitizer subset run after the suite, whatever the suite's outcome, so
# one run shows every finding.
harden_rc=0
if [ "${VOCALITH_HARDEN:-0}" = 1 ]; then
  bash scripts/harden.sh || harden_rc=$?
fi
[ "$suite_rc" -eq 0 ] && [ "$harden_rc" -eq 0 ]
