#!/usr/bin/env bash
# The reference implementation the Whisper numerics test compares against:
# transformers from PyPI on Debian's python3-torch (installed by
# install-deps.sh). transformers 4.36 is the last line that runs on torch 1.13.
set -euo pipefail
PY=/usr/bin/python3
if $PY -c "import torch, transformers" >/dev/null 2>&1; then exit 0; fi
$PY -c "import torch" >/dev/null 2>&1 || { echo "python3-torch is not installed (scripts/install-deps.sh)"; exit 1; }
$PY -m pip install --quiet --break-system-packages "transformers==4.36.2"
