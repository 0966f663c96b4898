#!/usr/bin/env bash
# The layer check on a small fixture tree holding one fault of each kind:
# an upward include, sideways includes, an include of an unknown folder and
# a source file outside every layer; and on a table whose arrows form a
# cycle. The check must fail and name exactly those.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check_layers.py"
fixture="$here/fixture"
status=0

out=$(python3 "$check" "$fixture" "$fixture/layers.txt")
rc=$?
expected='high/high.h:4: high may not include "side/side.h" (side)
low/up.cpp:2: low may not include "high/high.h" (high)
mid/side.cpp:2: mid may not include "side/side.h" (side)
mid/side.cpp:3: "nowhere/thing.h" is in no folder of the layer table
stray/x.cpp: in no folder of the layer table
5 layer problem(s)'
if [ "$rc" -ne 1 ]; then
  echo "FAIL: the check exited $rc on the faulty fixture, expected 1"
  status=1
fi
if [ "$out" != "$expected" ]; then
  echo "FAIL: the check reported"
  echo "$out"
  echo "expected"
  echo "$expected"
  status=1
fi

out=$(python3 "$check" "$fixture" "$fixture/cycle.txt")
rc=$?
if [ "$rc" -ne 1 ] || ! grep -q 'the arrows form a cycle: high -> low -> high' <<<"$out"; then
  echo "FAIL: a cyclic table was not refused (exit $rc):"
  echo "$out"
  status=1
fi

[ "$status" -eq 0 ] && echo "the layer check caught every fault of the fixture"
exit "$status"
