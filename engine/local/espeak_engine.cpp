#include "engine/local/espeak_engine.h"

#include <espeak-ng/speak_lib.h>

// libespeak-ng 1.51 opens an audio device while it initialises, whatever
// the output mode: it asks libpcaudio for one, which connects to
// PulseAudio (creating its folders in the user's home and runtime folders)
// or opens ALSA. Synthesis here only ever collects samples in memory, so
// the program answers that request itself with "no device"; espeak-ng then
// never touches one. The definition in the program takes precedence over
// libpcaudio's for every library the program loads.
extern "C" struct audio_object* create_audio_device_object(const char* device, const char* applicationName,
                                                           const char* description) {
  (void)device;
  (void)applicationName;
  (void)description;
  return nullptr;
}

namespace vl {
namespace {

// Where the callback puts the samples of the request in progress.
struct CaptureTarget {
  std::vector<int16_t>* samples;
  size_t limit;
  bool overflow;
};

int CaptureSamples(short* wav, int count, espeak_EVENT* events) {
  if (!events || !events->user_data) return 1;
  auto* target = static_cast<CaptureTarget*>(events->user_data);
  if (!wav || count <= 0) return 0;
  if (target->samples->size() + static_cast<size_t>(count) > target->limit) {
    target->overflow = true;
    return 1;  // abort synthesis
  }
  target->samples->insert(target->samples->end(), wav, wav + count);
  return 0;
}

int Initialize() {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return 0;
  espeak_SetSynthCallback(CaptureSamples);
  return rate;
}

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
  // libespeak-ng is a process-wide singleton itself; this mirrors it.
  static EspeakEngine engine;
  return engine;
}

EspeakEngine::EspeakEngine() { sampleRate_ = Initialize(); }

EspeakEngine::~EspeakEngine() {
  if (sampleRate_ > 0) espeak_Terminate();
}

bool EspeakEngine::Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                              std::vector<int16_t>* samples, double maxSeconds) {
  if (!ready()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (espeak_SetVoiceByName(settings.voiceName.c_str()) != EE_OK) return false;
  espeak_SetParameter(espeakRATE, settings.rate, 0);
  espeak_SetParameter(espeakPITCH, settings.pitch, 0);
  espeak_SetParameter(espeakRANGE, settings.range, 0);
  espeak_SetParameter(espeakVOLUME, settings.volume, 0);

  CaptureTarget target{samples, samples->size() + static_cast<size_t>(maxSeconds * sampleRate_),
                       false};
  // espeakCHARS_UTF8 alone: markup and "[[phonemes]]" in the text are
  // spoken as text, never interpreted.
  espeak_ERROR rc = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8, nullptr, &target);
  if (rc != EE_OK || target.overflow) return false;
  return espeak_Synchronize() == EE_OK;
}

}  // namespace vl
