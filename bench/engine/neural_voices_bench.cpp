// Prints how fast the neural voices speak against espeak-ng on the same
// text, in one run: realtime factor (audio seconds per wall second, best of
// the repetitions), process CPU seconds per audio second (espeak-ng speaks
// in a child process, not counted there), and the ratio of
// each voice's realtime factor to espeak-ng's. Also the first request's
// time, which loads the network.
// Usage: neural_voices_bench MODELS_FOLDER [repetitions]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/local/local_synthesizer.h"
#include "engine/local/neural/neural_voices.h"
#include "engine/local/synthesis_params.h"

namespace {

constexpr char kText[] =
    "The station was quiet in the early morning. A few people waited on the platform, reading the news "
    "or looking at the clock, while the first train of the day came slowly around the bend. Nobody spoke; "
    "the doors opened, and everyone stepped inside out of the cold.";

double Now(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Timing {
  double audioSeconds = 0, wallSeconds = 1e9, cpuSeconds = 1e9, firstWall = 0;
  double Rtf() const { return audioSeconds / wallSeconds; }
};

Timing Measure(const std::string& per, const vl::ISynthesisVoices* voices, int repetitions) {
  vl::EspeakVoiceSettings settings;
  std::string why;
  vl::MapSynthesisFields({per, "5", "5", "5"}, kText, &settings, &why);
  Timing t;
  for (int r = 0; r <= repetitions; ++r) {  // the first run loads; it is reported apart
    std::vector<int16_t> pcm;
    const double wall0 = Now(CLOCK_MONOTONIC), cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
    if (!vl::SynthesizePcm16k(kText, settings, &pcm, voices)) std::exit(1);
    const double wall = Now(CLOCK_MONOTONIC) - wall0, cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    t.audioSeconds = static_cast<double>(pcm.size()) / vl::kServiceSampleRate;
    if (r == 0) {
      t.firstWall = wall;
      continue;
    }
    t.wallSeconds = std::min(t.wallSeconds, wall);
    t.cpuSeconds = std::min(t.cpuSeconds, cpu);
  }
  return t;
}

void Print(const char* name, const Timing& t, double reference) {
  std::printf("%-34s audio %5.2f s  first %6.3f s  best %6.3f s  rtf %6.1f  cpu/audio %5.3f  vs espeak-ng %6.4f\n", name,
              t.audioSeconds, t.firstWall, t.wallSeconds, t.Rtf(), t.cpuSeconds / t.audioSeconds,
              reference > 0 ? t.Rtf() / reference : 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODELS_FOLDER [repetitions]\n", argv[0]);
    return 2;
  }
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const Timing espeak = Measure("0", nullptr, repetitions);
  Print("espeak-ng (voice 0)", espeak, 0);
  for (const char* per : {"0", "1", "4"}) {
    for (int threads : {1, 2}) {
      vl::NeuralVoiceOptions options;
      options.modelsFolder = argv[1];
      options.threads = threads;
      std::vector<std::string> notes;
      const auto voices = vl::LoadNeuralVoices(options, &notes);
      const std::string name = std::string("neural voice ") + per + " (" + vl::NeuralVoicesFor(per)[0] + "), " +
                               std::to_string(threads) + "t";
      bool missing = !voices;
      for (const std::string& n : notes) missing = missing || n.rfind(std::string("voice ") + per + " ", 0) == 0;
      if (missing) {
        std::printf("%-34s not installed\n", name.c_str());
        continue;
      }
      Print(name.c_str(), Measure(per, voices.get(), repetitions), espeak.Rtf());
    }
  }
  return 0;
}
