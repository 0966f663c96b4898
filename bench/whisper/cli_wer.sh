#!/usr/bin/env bash
# Word errors of `vocalith-cli stt` on pocketsphinx-testdata's English
# recordings, with the default arguments (the language found in each
# recording) and beside them with --language en and with --beam 5; the
# models folder decides which Whisper models read them.
# Usage: BUILD=build bench/whisper/cli_wer.sh MODELS_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD=${BUILD:-$ROOT/build}
MODELS=${1:?usage: cli_wer.sh MODELS_DIR}
CLI="$BUILD/bin/vocalith-cli"
DATA=/usr/share/pocketsphinx/test/data/librivox
[ -x "$CLI" ] || { echo "build first ($CLI is missing)"; exit 1; }
[ -f "$DATA/transcription" ] || { echo "install pocketsphinx-testdata"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SETTINGS="$WORK/config.ini"
printf '[App]\nEngine=local\n' >"$SETTINGS"
run() {  # NAME ARGS...
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  local start end
  start=$(date +%s.%N)
  "$CLI" stt --settings "$SETTINGS" --models "$MODELS" --out "$WORK/$name" --quiet "$@" "$DATA"/*.wav 2>"$WORK/$name.err" || true
  end=$(date +%s.%N)
  python3 - "$DATA/transcription" "$WORK/$name" "$name" "$(echo "$end - $start" | bc)" <<'PY'
import os, re, sys
trans, folder, name, seconds = sys.argv[1:5]
spelled = {"mr": "mister", "mrs": "missus", "dr": "doctor", "st": "saint"}
def words(t):
    t = re.sub(r"[^0-9a-z']+", " ", t.lower())
    return [spelled.get(w, w) for w in t.split()]
def distance(a, b):
    prev = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        cur = [i]
        for j, y in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
        prev = cur
    return prev[-1]
errors = total = 0
for line in open(trans):
    m = re.match(r"(.*)\((.*)\)\s*$", line)
    if not m:
        continue
    ref = [w for w in words(m.group(1)) if w not in ("s",)]
    ref = words(m.group(1).replace("<s>", " ").replace("</s>", " "))
    path = os.path.join(folder, m.group(2) + ".txt")
    hyp = words(open(path, encoding="utf-8").read()) if os.path.exists(path) else []
    errors += distance(ref, hyp)
    total += len(ref)
print(f"{name:<24} WER {100.0 * errors / total:5.1f} %  ({errors}/{total} words, {float(seconds):.1f} s)")
PY
  grep -h "^language:\|^warning:" "$WORK/$name.err" | sed 's/^/    /' || true
}
"$CLI" models list --models "$MODELS" | sed 's/^/models: /'
run default
run language-en --language en
run beam-5 --beam 5
