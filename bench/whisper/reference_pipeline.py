"""The reference for whisper_bench: the transformers speech-recognition
pipeline on CPU, same model, threads, language and timestamps, on the same
files. Prints one JSON object shaped like whisper_bench's.
Usage: reference_pipeline.py MODEL_DIR THREADS LANGUAGE TIMESTAMPS REPS FILE.wav...
"""
import json
import sys
import time
import wave

import numpy as np


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.astype(np.float32) / 32768.0


def peak_rss_kb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    model_dir, threads, language, timestamps, reps = sys.argv[1:6]
    files = sys.argv[6:]
    import torch
    torch.set_num_threads(int(threads))
    torch.set_num_interop_threads(1)
    from transformers import pipeline
    t0 = time.monotonic()
    asr = pipeline("automatic-speech-recognition", model=model_dir, device="cpu")
    load = time.monotonic() - t0
    kwargs = {"task": "transcribe"}
    if language != "auto":
        kwargs["language"] = language
    report = {"load_seconds": load, "files": []}
    total_audio = total = 0.0
    for path in files:
        audio = read_wav(path)
        seconds = len(audio) / 16000.0
        extra = {"chunk_length_s": 30} if seconds > 30 else {}
        best = None
        for _ in range(int(reps)):
            a = time.monotonic()
            out = asr({"raw": audio, "sampling_rate": 16000}, return_timestamps=timestamps == "1",
                      generate_kwargs=kwargs, **extra)
            took = time.monotonic() - a
            best = took if best is None else min(best, took)
        report["files"].append({"path": path, "audio_seconds": seconds, "seconds": best, "text": out["text"]})
        total_audio += seconds
        total += best
    report["audio_seconds"] = total_audio
    report["seconds"] = total
    report["peak_rss_kb"] = peak_rss_kb()
    print(json.dumps(report, ensure_ascii=False))


if __name__ == "__main__":
    main()
