#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and runs the installed
# programs from there alone: an environment with nothing but a private
# home, runtime folder and an empty PATH, so every helper, library and data
# file must be found from the program's own place.
#   install_test.sh BUILD_DIR MODELS_DIR NEURAL(ON|OFF)
set -euo pipefail

build=$1
models=$2
neural=$3
work=$(mktemp -d /tmp/vocalith-install-XXXXXX)
prefix=$work/prefix
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# --- layout: bin/ holds only what a user starts --------------------------
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "vocalith vocalith-cli vocalith-speechd " ] ||
  fail "bin/ holds: $(ls "$prefix/bin" | tr '\n' ' ')"
helpers=(AutoUpdate build_3party vocalith-espeak-host libcatchhelper.so)
[ "$neural" = ON ] && helpers+=(libsherpa-onnx-c-api.so libonnxruntime.so)
for f in "${helpers[@]}"; do [ -f "$prefix/lib/vocalith/$f" ] || fail "missing lib/vocalith/$f"; done
[ -s "$prefix/share/vocalith/vlwelcome.mp3" ] || fail "missing share/vocalith/vlwelcome.mp3"
# No installed file may lean on the build tree.
while IFS= read -r -d '' f; do
  if readelf -d "$f" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then fail "$f: runtime path into the build tree"; fi
done < <(find "$prefix" -type f -print0)

# --- the desktop entry ---------------------------------------------------
entry=$prefix/share/applications/vocalith.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qxF "Exec=$prefix/bin/vocalith %F" "$entry" || fail "the entry does not start $prefix/bin/vocalith"
for type in text/plain application/msword application/vnd.openxmlformats-officedocument.wordprocessingml.document \
            audio/mpeg audio/x-wav audio/wav audio/amr; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "the entry does not declare $type"
done

# --- the installed programs, from the prefix only ------------------------
mkdir -p "$work/home" "$work/run" "$work/nobin" "$work/files" "$work/out"
chmod 700 "$work/run"
run() {
  timeout 300 env -i HOME="$work/home" PATH="$work/nobin" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 "$@"
}
cd "$work/files"

version=$(run "$prefix/bin/vocalith-cli" --version) || fail "vocalith-cli --version"
[[ "$version" =~ ^vocalith-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "vocalith-cli --version printed: $version"
version=$(run "$prefix/bin/vocalith" --version) || fail "vocalith --version"
[[ "$version" =~ ^vocalith\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "vocalith --version printed: $version"
run "$prefix/bin/vocalith-speechd" --help >/dev/null || fail "vocalith-speechd --help"

# Text to speech: typed text, and a Word document (through the installed
# document helper, made by it too).
printf 'Hello from the installed program.\n' >letter.txt
run "$prefix/lib/vocalith/build_3party" letter.txt letter.docx || fail "installed build_3party"
run "$prefix/bin/vocalith-cli" tts --service local --format wav --quiet --out "$work/out" \
  --text "Spoken from the prefix." letter.docx || fail "installed tts"
for f in speech.wav letter.wav; do
  [ "$(head -c 4 "$work/out/$f")" = RIFF ] || fail "tts wrote no $f"
done

# Speech to text: with whisper-tiny when the build's models folder holds it
# (the Whisper tests pull it there), else with pocketsphinx.
espeak-ng -w hello.wav "hello world, this is a test"
models_option=()
[ -f "$models/whisper-tiny/model.safetensors" ] && models_option=(--models "$models")
run "$prefix/bin/vocalith-cli" stt --service local --language en "${models_option[@]}" --quiet \
  --out "$work/out" hello.wav || fail "installed stt"
[ -s "$work/out/hello.txt" ] || fail "stt wrote no text"
if [ ${#models_option[@]} -gt 0 ]; then
  grep -qi hello "$work/out/hello.txt" || fail "stt heard: $(cat "$work/out/hello.txt")"
fi

# --- the window: on a private Xvfb display, converting a file ------------
# Xvfb names the display it took on the pipe once it listens.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
pids+=("$!")
read -r -t 60 display <"$work/display" || fail "Xvfb did not start"
export DISPLAY=":$display"

printf 'The window speaks this.\n' >"$work/files/window.txt"
env -i HOME="$work/home" PATH="$work/nobin" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  "$prefix/bin/vocalith" "$work/files/window.txt" >"$work/window.log" 2>&1 &
window=$!
pids+=("$window")
win=$(timeout 120 xdotool search --sync --onlyvisible --name '^Vocalith' | head -n 1) || fail "no window"
# The crash component is loaded before the window exists, from the prefix.
grep -qF "$prefix/lib/vocalith/libcatchhelper.so" "/proc/$window/maps" || fail "the crash helper is not loaded"

# The output's arrival is watched before the conversion is started.
coproc WATCH { exec inotifywait -m -e create -e moved_to --format '%f' "$work/files" 2>&1; }
pids+=("$WATCH_PID")
while read -r -t 60 -u "${WATCH[0]}" line; do [ "$line" = "Watches established." ] && break; done
xdotool windowfocus --sync "$win"
xdotool key --clearmodifiers ctrl+Return
arrived=
while read -r -t 300 -u "${WATCH[0]}" line; do
  if [ "$line" = window.mp3 ]; then arrived=1; break; fi
done
[ -n "$arrived" ] || { cat "$work/window.log"; fail "the window wrote no window.mp3"; }
[ -s "$work/files/window.mp3" ] || fail "window.mp3 is empty"

kill -TERM "$window"
code=0
wait "$window" || code=$?
[ "$code" = 0 ] || { cat "$work/window.log"; fail "the window ended with $code after SIGTERM"; }
echo "install test: passed ($prefix)"
