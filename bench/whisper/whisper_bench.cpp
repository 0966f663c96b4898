// Transcribes WAV files with one Whisper model and prints, as one JSON
// object, each file's text and segments, the seconds spent (load, and the
// best of the repetitions per file), the audio's length and the process's
// peak resident memory. bench/whisper/whisper_ratios.py runs it against the
// reference implementation.
// The environment's VL_WHISPER_PROMPT, when set, is the prompt;
// VL_WHISPER_FP32=1 runs the decoder in fp32 instead of int8.
// Usage: whisper_bench MODEL_DIR THREADS LANGUAGE(en|zh|auto) TIMESTAMPS(0|1) REPS FILE.wav...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "engine/local/whisper/whisper_transcribe.h"
#include "tests/common/wav_16k.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s MODEL_DIR THREADS LANGUAGE TIMESTAMPS REPS FILE.wav...\n", argv[0]);
    return 2;
  }
  vl::WhisperParams params;
  params.threads = std::atoi(argv[2]);
  params.language = std::string(argv[3]) == "auto" ? "" : argv[3];
  if (params.language.empty()) params.detectAmong = {"en", "zh"};
  params.timestamps = std::atoi(argv[4]) != 0;
  if (const char* prompt = std::getenv("VL_WHISPER_PROMPT")) params.prompt = prompt;
  const int reps = std::max(1, std::atoi(argv[5]));
  vl::SetWhisperThreads(params.threads);
  double t0 = Now();
  const char* fp32 = std::getenv("VL_WHISPER_FP32");
  const auto precision = fp32 && std::string(fp32) == "1" ? vl::WhisperModel::Precision::kFloat32
                                                          : vl::WhisperModel::Precision::kInt8Decoder;
  vl::WhisperLoadResult loaded = vl::WhisperModel::Load(argv[1], precision);
  if (!loaded.model) {
    std::fprintf(stderr, "%s\n", loaded.reason.c_str());
    return 1;
  }
  vl::WhisperState state(loaded.model);
  Json::Value report;
  report["load_seconds"] = Now() - t0;
  double audio = 0, best = 0;
  for (int i = 6; i < argc; ++i) {
    std::vector<float> pcm = vltest::ReadWav16k(argv[i]);
    if (pcm.empty()) {
      std::fprintf(stderr, "cannot read %s (16 kHz mono WAV)\n", argv[i]);
      return 1;
    }
    Json::Value file;
    file["path"] = argv[i];
    file["audio_seconds"] = static_cast<double>(pcm.size()) / 16000.0;
    double fastest = 1e30;
    vl::WhisperTranscript t;
    for (int r = 0; r < reps; ++r) {
      double a = Now();
      t = state.Transcribe(pcm.data(), pcm.size(), params);
      fastest = std::min(fastest, Now() - a);
      if (!t.ok) {
        std::fprintf(stderr, "%s: %s\n", argv[i], t.reason.c_str());
        return 1;
      }
    }
    file["seconds"] = fastest;
    file["text"] = t.text;
    file["language"] = t.language;
    for (const vl::WhisperSegment& s : t.segments) {
      Json::Value seg;
      seg["t0"] = s.t0;
      seg["t1"] = s.t1;
      seg["text"] = s.text;
      file["segments"].append(seg);
    }
    audio += file["audio_seconds"].asDouble();
    best += fastest;
    report["files"].append(file);
  }
  report["audio_seconds"] = audio;
  report["seconds"] = best;
  report["peak_rss_kb"] = static_cast<Json::Int64>(PeakRssKb());
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  w["emitUTF8"] = true;
  std::printf("%s\n", Json::writeString(w, report).c_str());
  return 0;
}
