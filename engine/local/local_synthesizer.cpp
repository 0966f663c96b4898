#include "engine/local/local_synthesizer.h"

#include "engine/local/espeak_engine.h"
#include "engine/local/mp3_encode.h"
#include "engine/local/pcm_resample.h"

namespace vl {

bool SynthesizePcm16k(const std::string& text, const EspeakVoiceSettings& settings,
                      std::vector<int16_t>* pcm, const ISynthesisVoices* voices, std::string* why) {
  std::string voicesWhy;
  if (voices && !ContainsHan(text) && voices->Speak(text, settings, pcm, &voicesWhy)) {
    if (pcm->empty()) pcm->assign(kServiceSampleRate / 10, 0);
    return true;
  }
  pcm->clear();
  EspeakEngine& engine = EspeakEngine::Instance();
  std::vector<int16_t> native;
  if (!engine.Synthesize(text, settings, &native)) {
    if (why) *why = engine.problem();
    return false;
  }
  if (!ResampleMono16(native, engine.sampleRate(), kServiceSampleRate, pcm)) return false;
  if (pcm->empty()) pcm->assign(kServiceSampleRate / 10, 0);  // 100 ms of silence
  return true;
}

bool SynthesizeMp3(const std::string& text, const EspeakVoiceSettings& settings,
                   std::string* mp3) {
  std::vector<int16_t> pcm;
  if (!SynthesizePcm16k(text, settings, &pcm)) return false;
  return EncodeMp3Mono(pcm, kServiceSampleRate, kServiceMp3Kbps, mp3);
}

}  // namespace vl
