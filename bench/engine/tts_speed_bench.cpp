// Times one engine call on a whole text, as the speed script compares it
// with piper-tts and with our own command line: espeak-ng, then the
// installed piper voice for choice 0, at its own rate (nothing resampled).
// Prints "ENGINE first SECONDS best SECONDS audio SECONDS" per engine; the
// first call starts the espeak-ng host or loads the network.
// Usage: tts_speed_bench MODELS_FOLDER TEXT_FILE THREADS [repetitions]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/local/local_synthesizer.h"
#include "engine/local/neural/neural_voices.h"
#include "engine/local/synthesis_params.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void Measure(const char* name, const std::string& text, const vl::ISynthesisVoices* voices, int repetitions) {
  vl::EspeakVoiceSettings settings;
  std::string why;
  vl::MapSynthesisFields({"0", "5", "5", "5"}, text, &settings, &why);
  double first = 0, best = 1e9, audio = 0;
  for (int r = 0; r <= repetitions; ++r) {
    std::vector<int16_t> pcm;
    int rate = 0;
    const double t0 = Now();
    if (!vl::SynthesizeAtOwnRate(text, settings, &pcm, &rate, voices, &why)) {
      std::fprintf(stderr, "%s: %s\n", name, why.c_str());
      std::exit(1);
    }
    const double wall = Now() - t0;
    audio = static_cast<double>(pcm.size()) / rate;
    if (r == 0) first = wall;
    else best = std::min(best, wall);
  }
  std::printf("%s first %.4f best %.4f audio %.3f\n", name, first, best, audio);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MODELS_FOLDER TEXT_FILE THREADS [repetitions]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2]);
  std::stringstream text;
  text << in.rdbuf();
  const int repetitions = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  Measure("espeak", text.str(), nullptr, repetitions);
  vl::NeuralVoiceOptions options;
  options.modelsFolder = argv[1];
  options.threads = std::max(1, std::atoi(argv[3]));
  std::vector<std::string> notes;
  const auto voices = vl::LoadNeuralVoices(options, &notes);
  if (!voices) {
    std::fprintf(stderr, "no neural voice in %s\n", argv[1]);
    return 1;
  }
  Measure("piper", text.str(), voices.get(), repetitions);
  return 0;
}
