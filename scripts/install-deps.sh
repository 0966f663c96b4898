#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake pkg-config ninja-build git ca-certificates curl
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
  # desktop window (Qt 6), its playback backend, and its screenshots
  qt6-base-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  qt6-svg-dev libqt6svg6 qt6-qpa-plugins gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  fonts-wqy-microhei xvfb xauth imagemagick
  # neural recognition: the OpenMP build of OpenBLAS, linked by its own folder
  libopenblas-openmp-dev
  # command line
  libcli11-dev
  # AutoUpdate opens the download page with xdg-open
  xdg-utils
  # the install test: the desktop entry's check, and driving the installed
  # window on Xvfb (a key press, the output's arrival)
  desktop-file-utils xdotool inotify-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  ffmpeg sox libsox-fmt-mp3 lame openssl time procps
  libreoffice-writer-nogui antiword catdoc python3 python3-docx python3-pip
  pocketsphinx-testdata
  # Whisper tests: the reference implementation runs on Debian's torch
  # (transformers comes from PyPI, scripts/install-whisper-reference.sh);
  # opencc turns traditional characters into simplified ones for the
  # Mandarin error rate
  python3-torch opencc
  # Mandarin transcripts in simplified characters
  libopencc-dev
  # fuzzing and the hardening stage: clang with libFuzzer, the sanitizer runtimes,
  # its OpenMP (the Whisper code is built with it there too), and llvm-symbolizer,
  # without which leak reports carry no function names and their suppressions
  # cannot match
  clang libclang-rt-14-dev libomp-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The ONNX speech runtime of the neural voices is no Debian package: it
# comes from PyPI into third_party/ (VOCALITH_NEURAL_VOICES=OFF skips it).
if [ "${VOCALITH_NEURAL_VOICES:-ON}" != OFF ]; then
  bash "$(dirname "$0")/install-neural-runtime.sh" ||
    echo "install-deps: the neural voices' runtime could not be fetched from PyPI; the build goes on without them" >&2
fi
