// Synthesises each argument in turn in a fresh process, the way a batch
// does, and prints each text's sample count, one per line.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/local/local_synthesizer.h"
#include "engine/local/synthesis_params.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    vl::SynthesisFields fields;
    vl::EspeakVoiceSettings settings;
    std::string error;
    if (!vl::MapSynthesisFields(fields, argv[i], &settings, &error)) return 2;
    std::vector<int16_t> pcm;
    if (!vl::SynthesizePcm16k(argv[i], settings, &pcm)) return 1;
    std::printf("%zu\n", pcm.size());
  }
  return 0;
}
