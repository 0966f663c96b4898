/*
 * Produces speech as samples at the voice's own rate, and builds the 16 kHz and MP3 forms on top
 * of that.
 */
#include "engine/local/local_synthesizer.h"

#include "engine/local/espeak_engine.h"
#include "engine/local/mp3_encode.h"
#include "engine/local/pcm_resample.h"

namespace vl {

// Extra voices come first, but text with Han characters skips them. If they fail or give no
// positive rate, espeak-ng speaks instead and their reason is dropped; *why is set from the engine
// alone.
bool SynthesizeAtOwnRate(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm,
                         int* rate, const ISynthesisVoices* voices, std::string* why) {
  std::string voicesWhy;
  pcm->clear();
  if (voices && !ContainsHan(text) && voices->SpeakAtOwnRate(text, settings, pcm, rate, &voicesWhy) && *rate > 0) {
    // Text that yields no sound still gets 100 ms of silence: 2205 zero samples at 22050 Hz.
    if (pcm->empty()) pcm->assign(*rate / 10, 0);
    return true;
  }
  // Drops whatever a failed voice left behind before the engine fills the buffer.
  pcm->clear();
  EspeakEngine& engine = EspeakEngine::Instance();
  if (!engine.Synthesize(text, settings, pcm)) {
    if (why) *why = engine.problem();
    return false;
  }
  *rate = engine.sampleRate();
  if (pcm->empty()) pcm->assign(*rate / 10, 0);  // 100 ms of silence
  return true;
}

bool SynthesizePcm16k(const std::string& text, const EspeakVoiceSettings& settings,
                      std::vector<int16_t>* pcm, const ISynthesisVoices* voices, std::string* why) {
  std::vector<int16_t> native;
  int rate = 0;
  if (!SynthesizeAtOwnRate(text, settings, &native, &rate, voices, why)) return false;
  // Samples already at the service rate are moved across without resampling.
  if (rate == kServiceSampleRate) {
    *pcm = std::move(native);
    return true;
  }
  return ResampleMono16(native, rate, kServiceSampleRate, pcm);
}

bool SynthesizeMp3(const std::string& text, const EspeakVoiceSettings& settings,
                   std::string* mp3) {
  std::vector<int16_t> pcm;
  if (!SynthesizePcm16k(text, settings, &pcm)) return false;
  return EncodeMp3Mono(pcm, kServiceSampleRate, kServiceMp3Kbps, mp3);
}

}  // namespace vl
