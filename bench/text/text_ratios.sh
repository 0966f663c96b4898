#!/usr/bin/env bash
# Text benchmarks against the reference tools, in the same run:
#  1. counting a 50 MB GBK file vs `iconv -f GBK -t UTF-8 | wc -m`;
#  2. a 200-page .docx to text with build_3party vs python-docx.
# Usage: bench/text/text_ratios.sh BUILD_DIR   (built with -DVOCALITH_BENCH=ON)
set -euo pipefail
BUILD=${1:?usage: text_ratios.sh BUILD_DIR}
BIN="$BUILD/bin"
PY=/usr/bin/python3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
best_of_3() {  # prints the best wall time of three runs of "$@" (output discarded)
  local best="" t0 t1 d
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    d=$(calc "$t1 - $t0")
    if [ -z "$best" ] || [ "$(calc "$d < $best")" = 1 ]; then best=$d; fi
  done
  echo "$best"
}

# --- 1. counting ---------------------------------------------------------
$PY - "$WORK/zh.txt" <<'PY'
import sys
line = "这是一行用于测试字符计数速度的中文文本，其中也有 English words 和数字 12345。\n"
target = 50 * 1000 * 1000
with open(sys.argv[1], "w", encoding="gb18030") as f:
    written = 0
    chunk = line * 1000
    size = len(chunk.encode("gb18030"))
    while written < target:
        f.write(chunk)
        written += size
PY
GBK="$WORK/zh.txt"
MB=$(calc "$(stat -c %s "$GBK") / 1000000")

ours_count=$("$BIN/text_count_bench" "$GBK" | cut -d' ' -f1)
ref_count=$(iconv -f GBK -t UTF-8 "$GBK" | wc -m)
[ "$ours_count" = "$ref_count" ] || { echo "count mismatch: ours $ours_count, iconv|wc $ref_count"; exit 1; }

t_ours=$(best_of_3 "$BIN/text_count_bench" "$GBK")
t_ref=$(best_of_3 sh -c "iconv -f GBK -t UTF-8 '$GBK' | wc -m")
printf 'count %.1f MB GBK: ours %.3f s (%.0f MB/s), iconv|wc -m %.3f s (%.0f MB/s), ratio %.2fx\n' \
  "$MB" "$t_ours" "$(calc "$MB / $t_ours")" "$t_ref" "$(calc "$MB / $t_ref")" "$(calc "$t_ref / $t_ours")"

# --- 2. 200-page docx ----------------------------------------------------
$PY - "$WORK/long.docx" <<'PY'
import sys, docx
d = docx.Document()
para = ("这一段文字用于测试文档转换的速度。It mixes Chinese and English text, "
        "so that every page holds a realistic amount of text. ") * 3
for page in range(200):
    for i in range(12):
        d.add_paragraph(f"{page}.{i} " + para)
    d.add_page_break()
d.save(sys.argv[1])
PY
DOCX="$WORK/long.docx"
cat > "$WORK/pydocx.py" <<'PY'
import sys, docx
d = docx.Document(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as f:
    f.write("\n".join(p.text for p in d.paragraphs))
PY
t_ours=$(best_of_3 "$BIN/build_3party" "$DOCX" "$WORK/ours.txt")
t_ref=$(best_of_3 $PY "$WORK/pydocx.py" "$DOCX" "$WORK/ref.txt")
printf 'docx 200 pages (%d KB): build_3party %.3f s, python-docx %.3f s, ratio %.1fx\n' \
  "$(( $(stat -c %s "$DOCX") / 1024 ))" "$t_ours" "$t_ref" "$(calc "$t_ref / $t_ours")"
