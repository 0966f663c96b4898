#!/usr/bin/env bash
# Downloads one model from the Hugging Face hub (or $HF_ENDPOINT) into
# DIR/<repo>/ for the tests. Files go to a part name first and take their
# own name only when complete; a folder already complete is kept. When the
# hub cannot be reached the model is marked unavailable (DIR/<repo>.unavailable
# holds the reason) and the tests that need it skip, saying so.
# Usage: fetch-test-model.sh REPO DIR FILE...
set -uo pipefail
repo=$1 dir=$2
shift 2
endpoint=${HF_ENDPOINT:-https://huggingface.co}
dest="$dir/$repo"
mark="$dest/.complete"
unavailable="$dir/$repo.unavailable"
mkdir -p "$dest"
rm -f "$unavailable"
[ -f "$mark" ] && { echo "model $repo already present in $dest"; exit 0; }
for f in "$@"; do
  [ -f "$dest/$f" ] && continue
  part="$dest/.$f.part.$$"
  if ! out=$(curl -sSfL --retry 2 --connect-timeout 20 --max-time 900 -o "$part" \
      "$endpoint/$repo/resolve/main/$f" 2>&1); then
    rm -f "$part"
    echo "cannot download $repo/$f from $endpoint: $out" | tee "$unavailable"
    exit 0
  fi
  mv -f "$part" "$dest/$f"
done
touch "$mark"
echo "model $repo downloaded into $dest"
