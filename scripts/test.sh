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

rm -f "$FAILED_LOG"
if "${CTEST[@]}"; then exit 0; fi
first=$(failed_names)
if [ -z "$first" ]; then
  echo "ctest failed before any test failed" >&2
  exit 1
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
  exit 1
fi
exit 0
