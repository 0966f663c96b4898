"""Time, peak memory and word errors of our Whisper (whisper_bench and the
whole vocalith-cli process) against faster-whisper's transcribe call, same
weights, audio and CPUs (taskset), medians of REPS runs. Each of its rows
gives its seconds over our CLI process's and over our inference's: 1.0 or
more means ours is as fast.

Usage: faster_whisper_ratios.py BUILD MODELS_DIR [--models base] [--threads 1,2,4]
       [--minutes 10] [--reps 3]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from whisper_ratios import wer  # noqa: E402

LIBRIVOX = "/usr/share/pocketsphinx/test/data/librivox"

PEER = r"""
import json, resource, sys, time
from faster_whisper import WhisperModel, BatchedInferencePipeline, decode_audio
path, audio_path, threads, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
model = WhisperModel(path, device="cpu", compute_type="int8", cpu_threads=threads)
audio = decode_audio(audio_path)
t0 = time.monotonic()
if mode == "batched":
    segments, _ = BatchedInferencePipeline(model).transcribe(audio, language="en", beam_size=1, batch_size=8)
else:
    segments, _ = model.transcribe(audio, language="en", beam_size=5 if mode == "beam5" else 1,
                                   condition_on_previous_text=True)
text = " ".join(s.text.strip() for s in segments)
print(json.dumps({"seconds": time.monotonic() - t0, "text": text,
                  "peak_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}))
"""


def cpus(threads):
    return ",".join(str(2 + i) for i in range(threads))


def run_json(cmd, env=None):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    return json.loads(out[out.index("{"):])


def recording(minutes, folder):
    """The librivox test speech over and over, to about `minutes`."""
    names = sorted(f for f in os.listdir(LIBRIVOX) if f.endswith(".wav"))
    words = {}
    for line in open(os.path.join(LIBRIVOX, "transcription"), encoding="utf-8"):
        tag = line[line.rfind("(") + 1:line.rfind(")")]
        words[tag] = " ".join(w for w in line[:line.rfind("(")].split() if w not in ("<s>", "</s>"))
    once = subprocess.run(["soxi", "-D"] + [os.path.join(LIBRIVOX, n) for n in names],
                          check=True, capture_output=True, text=True).stdout.split()
    times = max(1, round(minutes * 60 / sum(float(s) for s in once)))
    path = os.path.join(folder, "speech.wav")
    subprocess.run(["sox"] + [os.path.join(LIBRIVOX, n) for n in names] * times + [path], check=True)
    reference = " ".join([" ".join(words[n[:-4]] for n in names)] * times)
    return path, reference


def peer_model(build, models, name):
    out = os.path.join(build, "faster-whisper-models", name)
    if not os.path.exists(os.path.join(out, "model.bin")):
        src = os.path.join(models, "openai", name)
        subprocess.run([os.path.join(build, "ct2-converter-venv", "bin", "ct2-transformers-converter"),
                        "--model", src, "--output_dir", out, "--quantization", "int8",
                        "--copy_files", "tokenizer.json", "preprocessor_config.json", "--force"],
                       check=True, capture_output=True)
    return out


def cli_models(build, models, name, folder):
    """A models folder the CLI takes, holding only `name`."""
    store = os.path.join(folder, "store")
    cli = os.path.join(build, "bin", "vocalith-cli")
    subprocess.run([cli, "models", "pull", name, "--models", store, "--quiet"], check=True,
                   capture_output=True)
    return store


def ours_cli(build, store, audio, threads, folder):
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        os.remove(os.path.join(out, f))
    cli = os.path.join(build, "bin", "vocalith-cli")
    cmd = ["/usr/bin/time", "-f", "%e %M", "taskset", "-c", cpus(threads), cli, "stt", "--service", "local",
           "--models", store, "--language", "en", "--format", "txt", "--out", out, "--quiet", audio]
    if threads == 1:
        cmd += ["--jobs", "1"]
    done = subprocess.run(cmd, check=True, capture_output=True, text=True)
    seconds, rss = done.stderr.strip().splitlines()[-1].split()
    text = open(os.path.join(out, os.listdir(out)[0]), encoding="utf-8").read()
    return {"seconds": float(seconds), "peak_rss_kb": int(rss), "text": text}


def median_of(reps, fn):
    runs = [fn() for _ in range(reps)]
    best = sorted(runs, key=lambda r: r["seconds"])[len(runs) // 2]
    best["seconds"] = statistics.median(r["seconds"] for r in runs)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("models")
    ap.add_argument("--models", dest="names", default="base")
    ap.add_argument("--threads", default="1,2,4")
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--reps", type=int, default=3)
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="fw-ratios-")
    audio, reference = recording(a.minutes, folder)
    bench = os.path.join(a.build, "bin", "whisper_bench")
    print(f"{a.minutes:g} min of English speech; medians of {a.reps}; ratio = faster-whisper seconds / ours")
    print(f"{'model':<14}{'thr':>4}  {'run':<26}{'seconds':>9}{'/ CLI':>7}{'/ inf':>7}{'WER %':>7}{'RSS MB':>8}")
    for name in ("whisper-" + n for n in a.names.split(",")):
        peer = peer_model(a.build, a.models, name)
        store = cli_models(a.build, a.models, name, folder)
        ours_dir = os.path.join(a.models, "openai", name)
        for t in (int(x) for x in a.threads.split(",")):
            rows = {
                "ours: inference": median_of(a.reps, lambda: run_json(
                    ["taskset", "-c", cpus(t), bench, ours_dir, str(t), "en", "1", "1", audio])),
                "ours: vocalith-cli process": median_of(a.reps, lambda: ours_cli(a.build, store, audio, t, folder)),
            }
            for mode in ("greedy", "beam5", "batched"):
                rows[f"faster-whisper {mode}"] = median_of(a.reps, lambda: run_json(
                    ["taskset", "-c", cpus(t), sys.executable, "-c", PEER, peer, audio, str(t), mode]))
            cli = rows["ours: vocalith-cli process"]["seconds"]
            inference = rows["ours: inference"]["seconds"]
            for label, r in rows.items():
                text = r.get("text") or " ".join(f.get("text", "") for f in r.get("files", []))
                ratios = "" if label.startswith("ours") else f"{r['seconds'] / cli:>7.2f}{r['seconds'] / inference:>7.2f}"
                print(f"{name:<14}{t:>4}  {label:<26}{r['seconds']:>9.2f}{ratios:>14}"
                      f"{wer([reference], [text]):>7.1f}{r['peak_rss_kb'] / 1024:>8.0f}", flush=True)


if __name__ == "__main__":
    main()
