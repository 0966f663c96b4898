#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake pkg-config ninja-build git ca-certificates
  # audio
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libmp3lame-dev libsndfile1-dev libsoxr-dev libopencore-amrnb-dev
  # network and JSON
  libcurl4-openssl-dev libssl-dev libjsoncpp-dev libcpp-httplib-dev
  # documents
  libzip-dev libpugixml-dev libgsf-1-dev
  # local speech engine
  libespeak-ng-dev espeak-ng espeak-ng-data
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us pocketsphinx
  # command line
  libcli11-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  ffmpeg sox libsox-fmt-mp3 lame openssl time procps
  libreoffice-writer-nogui antiword catdoc python3 python3-docx
  pocketsphinx-testdata
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
)

# Node.js may come from elsewhere on a developer's machine; only install
# Debian's when there is none, so the two never fight over /usr/bin/npm.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm  >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
