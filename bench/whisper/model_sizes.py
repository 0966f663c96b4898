"""Runs whisper_bench for each model and thread count on the same audio and
prints one table: error rate, seconds per audio second and peak memory.
Mandarin is espeak-ng's cmn-latn-pinyin voice reading known sentences (resampled to
16 kHz by sox); English is pocketsphinx-testdata's librivox recordings with
their transcripts. The CPUs are pinned to the first N the process may use,
N = the thread count, so the figures are those of an N-core machine."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

LIBRIVOX = "/usr/share/pocketsphinx/test/data/librivox"
MANDARIN = [
    "今天天气很好，我们去公园散步吧。",
    "这个程序可以把文字转换成语音，也可以把语音转换成文字。",
    "请在下午三点以前把报告发给我。",
    "北京是中国的首都，也是一座历史悠久的城市。",
    "我想买两张去上海的火车票。",
    "会议推迟到明天上午十点开始。",
]


def edits(a, b):
    prev = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        cur = [i]
        for j, y in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
        prev = cur
    return prev[-1]


SPELLED = {"mr": "mister", "mrs": "missus", "dr": "doctor"}


def words(text):
    return [SPELLED.get(w, w) for w in re.sub(r"[^a-z' ]+", " ", text.lower()).split()]


def chars(text):
    return [c for c in text if "\u4e00" <= c <= "\u9fff"]


def simplified(text):
    r = subprocess.run(["opencc", "-c", "t2s"], input=text, capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else text


def mandarin_clips(folder):
    clips = []
    for i, sentence in enumerate(MANDARIN):
        raw, wav = f"{folder}/zh{i}.raw.wav", f"{folder}/zh{i}.wav"
        subprocess.run(["espeak-ng", "-v", "cmn-latn-pinyin", "-w", raw, sentence], check=True)
        subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", wav], check=True)
        clips.append((wav, sentence))
    return clips


def english_clips():
    refs = {}
    with open(f"{LIBRIVOX}/transcription") as f:
        for line in f:
            m = re.match(r"(.*)\((.*)\)\s*$", line.strip())
            if m:
                refs[m.group(2).strip()] = m.group(1).replace("<s>", "").replace("</s>", "").strip()
    clips = []
    for name in sorted(os.listdir(LIBRIVOX)):
        if name.endswith(".wav") and name[:-4] in refs:
            clips.append((f"{LIBRIVOX}/{name}", refs[name[:-4]]))
    return clips


def allowed_cpus(n):
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < n:
        sys.exit(f"only {len(cpus)} CPUs may be used, {n} asked")
    return ",".join(str(c) for c in cpus[:n])


def run(bench, model, threads, language, reps, clips):
    cmd = ["taskset", "-c", allowed_cpus(threads), bench, model, str(threads), language, "0", str(reps)]
    out = subprocess.run(cmd + [c[0] for c in clips], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def error_rate(language, clips, result):
    errors = total = 0
    for (path, ref), f in zip(clips, result["files"]):
        if language == "zh":
            r, h = chars(ref), chars(simplified(f["text"]))
        else:
            r, h = words(ref), words(f["text"])
        errors += edits(r, h)
        total += len(r)
    return 100.0 * errors / max(total, 1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("models_dir")
    p.add_argument("--models", default="tiny,base,small,large-v3-turbo")
    p.add_argument("--threads", default="2,4")
    p.add_argument("--reps", type=int, default=2)
    a = p.parse_args()
    bench = f"{a.build}/bin/whisper_bench"
    with tempfile.TemporaryDirectory() as tmp:
        sets = {"zh": mandarin_clips(tmp), "en": english_clips()}
        print("model\tthreads\tlanguage\terror %\ts per audio s\tload s\tpeak MiB")
        for m in a.models.split(","):
            folder = f"{a.models_dir}/whisper-{m}"
            for t in [int(x) for x in a.threads.split(",")]:
                for language, clips in sets.items():
                    r = run(bench, folder, t, language, a.reps, clips)
                    audio = sum(f["audio_seconds"] for f in r["files"])
                    spent = sum(f["seconds"] for f in r["files"])
                    rate = error_rate(language, clips, r)
                    kind = "CER" if language == "zh" else "WER"
                    print(f"whisper-{m}\t{t}\t{language} {kind}\t{rate:.1f}\t{spent / audio:.3f}\t"
                          f"{r['load_seconds']:.1f}\t{r['peak_rss_kb'] / 1024:.0f}", flush=True)


if __name__ == "__main__":
    main()
