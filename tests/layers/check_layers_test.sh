#!/usr/bin/env bash
# The layer check on a small fixture tree holding one fault of each kind:
# an upward include, sideways includes, an include of an unknown folder, a
# folder reached only through another folder's header, a third-party header
# used outside its owner (directly and through a header), link lines
# against the table, and a source file outside every layer; and on a table
# whose arrows form a cycle. The check must fail and name exactly those.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check_layers.py"
fixture="$here/fixture"
status=0

out=$(python3 "$check" "$fixture" "$fixture/layers.txt")
rc=$?
expected='stray/x.cpp: in no folder of the layer table
high/high.h:4: high may not include "side/side.h" (side)
low/up.cpp:2: low may not include "high/high.h" (high)
mid/pack.cpp: mid may not use zlib (<zlib.h>), reached through low/packed.h
mid/side.cpp:2: mid may not include "side/side.h" (side)
mid/side.cpp:3: "nowhere/thing.h" is in no folder of the layer table
side/zip_direct.cpp:1: side may not use zlib (<zlib.h>)
top/top.cpp: top may not include "low/low.h" (low), reached through high/high.h
top/top.cpp: top may not include "side/side.h" (side), reached through high/high.h
mid/CMakeLists.txt: mid may not link ZLIB::ZLIB (zlib)
mid/CMakeLists.txt: mid may not link fx_high (high)
mid/CMakeLists.txt: links nosuchlib, which is neither ours nor a library of the table
12 layer problem(s)'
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
