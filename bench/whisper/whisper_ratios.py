"""Speed, memory and accuracy of our Whisper model code (whisper_bench)
against the transformers pipeline, run in one go on the same audio and
threads. Prints, per model and thread count: realtime factors (audio
seconds per wall second, best of REPS), their ratio (ours / reference; the
goal is >= 1.0), peak RSS of each process, WER on the pocketsphinx-testdata
recordings and on their concatenation four times (99 s), and CER on our
espeak-ng Mandarin (after OpenCC's traditional-to-simplified).

Usage: whisper_ratios.py BENCH_BINARY MODELS_DIR [--models tiny,base,small]
       [--threads 1,2] [--reps 2] [--no-reference] [--memory-minutes 60]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRIVOX = "/usr/share/pocketsphinx/test/data/librivox"
MANDARIN = [
    "今天天气很好，我们一起去公园散步吧。",
    "这个程序可以把文字转换成语音，也可以把语音转换成文字。",
    "请在明天下午三点以前把报告发给我。",
]
PROMPT = "以下是普通话的句子。"
SPELLED = {"mr": "mister", "mrs": "missus", "dr": "doctor", "st": "saint"}


def normalize(text):
    plain = "".join(c.lower() if c.isalnum() or c == "'" else " " for c in text)
    return [SPELLED.get(w, w) for w in plain.split()]


def edit_distance(a, b):
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]))
        prev = cur
    return prev[-1]


def wer(refs, hyps):
    errors = words = 0
    for r, h in zip(refs, hyps):
        r, h = normalize(r), normalize(h)
        errors += edit_distance(r, h)
        words += len(r)
    return 100.0 * errors / max(words, 1)


def chars(text):
    return [c for c in text if c.isalnum()]


def cer(refs, hyps):
    errors = total = 0
    for r, h in zip(refs, hyps):
        r, h = chars(r), chars(simplified(h))
        errors += edit_distance(r, h)
        total += len(r)
    return 100.0 * errors / max(total, 1)


def simplified(text):
    try:
        return subprocess.run(["opencc", "-c", "t2s.json"], input=text, capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return text


def write_wav(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(16000)
        w.writeframes(frames)


def read_frames(path):
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


def make_audio(tmp):
    with open(os.path.join(LIBRIVOX, "transcription")) as f:
        lines = [l for l in f if "(" in l]
    english = []
    for line in lines:
        words = " ".join(w for w in line[: line.rfind("(")].split() if w not in ("<s>", "</s>"))
        ident = line[line.rfind("(") + 1: line.rfind(")")]
        english.append((os.path.join(LIBRIVOX, ident + ".wav"), words))
    long_path = os.path.join(tmp, "librivox-x4.wav")
    write_wav(long_path, b"".join(read_frames(p) for _ in range(4) for p, _ in english))
    long_words = " ".join(w for _ in range(4) for _, w in english)
    mandarin = []
    for i, text in enumerate(MANDARIN):
        raw, out = os.path.join(tmp, f"zh{i}.raw.wav"), os.path.join(tmp, f"zh{i}.wav")
        subprocess.run(["espeak-ng", "-v", "cmn-latn-pinyin", "-w", raw, text], check=True)
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000",
                        "-c:a", "pcm_s16le", out], check=True)
        mandarin.append((out, text))
    return english, (long_path, long_words), mandarin


def run(cmd, env=None):
    out = subprocess.run(cmd, capture_output=True, text=True, env=dict(os.environ, **(env or {})))
    if out.returncode != 0:
        sys.exit(f"{' '.join(cmd[:3])}... failed: {out.stderr[-2000:]}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("models_dir")
    ap.add_argument("--models", default="tiny,base,small")
    ap.add_argument("--threads", default="1,2")
    ap.add_argument("--reps", default="2")
    ap.add_argument("--no-reference", action="store_true")
    ap.add_argument("--memory-minutes", type=int, default=0,
                    help="also compare peak RSS on 1 minute and on this many minutes (tiny, ours)")
    args = ap.parse_args()
    if args.memory_minutes:
        print("== memory over length")
        memory_growth(args.bench, args.models_dir, args.memory_minutes)
    reference = [sys.executable if sys.executable.startswith("/usr/bin/") else "/usr/bin/python3",
                 os.path.join(HERE, "reference_pipeline.py")]
    with tempfile.TemporaryDirectory(prefix="vl-whisper-bench-") as tmp:
        english, (long_path, long_words), mandarin = make_audio(tmp)
        rows = []
        for name in args.models.split(","):
            model = os.path.join(args.models_dir, "openai", "whisper-" + name)
            for threads in args.threads.split(","):
                row = {"model": name, "threads": int(threads)}
                sets = {
                    "en": ("en", [p for p, _ in english], [w for _, w in english]),
                    "long": ("en", [long_path], [long_words]),
                    "zh": ("zh", [p for p, _ in mandarin], [t for _, t in mandarin]),
                }
                for key, (lang, files, refs) in sets.items():
                    who = [("ours", [args.bench], {})]
                    if not args.no_reference:
                        who.append(("ref", reference, {}))
                    if key == "zh":
                        # As the local engine runs it: a simplified-Chinese prompt.
                        who.append(("prompt", [args.bench], {"VL_WHISPER_PROMPT": PROMPT}))
                    for tag, prog, env in who:
                        r = run(prog + [model, threads, lang, "1", args.reps] + files, env)
                        hyps = [f["text"] for f in r["files"]]
                        row[f"{tag}_{key}_rtf"] = r["audio_seconds"] / r["seconds"]
                        row[f"{tag}_{key}_err"] = cer(refs, hyps) if key == "zh" else wer(refs, hyps)
                        row[f"{tag}_{key}_rss"] = r["peak_rss_kb"] / 1024.0
                        row[f"{tag}_load"] = r["load_seconds"]
                rows.append(row)
                report(row, not args.no_reference)
                sys.stdout.flush()


def report(row, with_ref):
    print(f"== whisper-{row['model']}, {row['threads']} thread(s); load {row['ours_load']:.2f} s"
          + (f" (reference {row['ref_load']:.2f} s)" if with_ref else ""))
    names = {"en": "recordings (5, 25 s)", "long": "concatenation (99 s)", "zh": "Mandarin synthesis (3)"}
    for key, label in names.items():
        unit = "CER" if key == "zh" else "WER"
        line = (f"  {label:24s} RTF ours {row[f'ours_{key}_rtf']:6.2f}"
                f"  {unit} ours {row[f'ours_{key}_err']:5.1f} %  RSS ours {row[f'ours_{key}_rss']:6.0f} MB")
        if with_ref:
            line += (f" | reference RTF {row[f'ref_{key}_rtf']:6.2f} {unit} {row[f'ref_{key}_err']:5.1f} %"
                     f" RSS {row[f'ref_{key}_rss']:6.0f} MB | speed ratio {row[f'ours_{key}_rtf'] / row[f'ref_{key}_rtf']:5.2f}")
        print(line)
    print(f"  Mandarin with the engine's prompt: CER {row['prompt_zh_err']:5.1f} %, RTF {row['prompt_zh_rtf']:6.2f}")


def memory_growth(bench, models_dir, minutes):
    """Peak RSS of tiny on 1 minute against `minutes` minutes of speech."""
    model = os.path.join(models_dir, "openai", "whisper-tiny")
    frames = b"".join(read_frames(os.path.join(LIBRIVOX, f)) for f in sorted(os.listdir(LIBRIVOX))
                      if f.endswith(".wav"))
    rss = {}
    with tempfile.TemporaryDirectory(prefix="vl-whisper-rss-") as tmp:
        for m in (1, minutes):
            path = os.path.join(tmp, f"{m}min.wav")
            want = m * 60 * 16000 * 2
            write_wav(path, (frames * (want // len(frames) + 1))[:want])
            r = run([bench, model, "2", "en", "1", "1", path])
            rss[m] = r["peak_rss_kb"] / 1024.0
            held = m * 60 * 16000 * 4 / 1048576.0  # the program's own copy of the samples as floats
            print(f"  tiny, {m:3d} min of speech: peak RSS {rss[m]:6.0f} MB (of which the input samples {held:.0f} MB),"
                  f" without them {rss[m] - held:6.0f} MB, RTF {r['audio_seconds'] / r['seconds']:.1f}")
            rss[m] -= held
    print(f"  RSS ratio without the input, {minutes} min / 1 min: {rss[minutes] / rss[1]:.3f}")


if __name__ == "__main__":
    main()
