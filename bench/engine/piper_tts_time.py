#!/usr/bin/env python3
"""Times piper-tts on a text with a voice file and a thread count, as
bench/tts_speed.sh compares it with our engine: the first call (loading the
voice and the runtime) and the best of the next ones.

usage: piper_tts_time.py VOICE.onnx TEXT_FILE THREADS [REPETITIONS]
prints: piper-tts first SECONDS best SECONDS audio SECONDS
"""
import sys
import time

import onnxruntime
from piper import PiperVoice


def load(model, threads):
    voice = PiperVoice.load(model)
    options = onnxruntime.SessionOptions()
    options.intra_op_num_threads = threads
    options.inter_op_num_threads = 1
    voice.session = onnxruntime.InferenceSession(model, sess_options=options, providers=["CPUExecutionProvider"])
    return voice


def speak(voice, text):
    samples = 0
    rate = 22050
    for chunk in voice.synthesize(text):
        samples += len(chunk.audio_int16_bytes) // 2
        rate = chunk.sample_rate
    return samples / rate


def main():
    model, text_file, threads = sys.argv[1], sys.argv[2], int(sys.argv[3])
    repetitions = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    text = open(text_file, encoding="utf-8").read()
    start = time.monotonic()
    voice = load(model, threads)
    audio = speak(voice, text)
    first = time.monotonic() - start
    best = float("inf")
    for _ in range(repetitions):
        start = time.monotonic()
        audio = speak(voice, text)
        best = min(best, time.monotonic() - start)
    print(f"piper-tts first {first:.4f} best {best:.4f} audio {audio:.3f}")


if __name__ == "__main__":
    main()
