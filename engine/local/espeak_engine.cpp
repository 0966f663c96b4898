#include "engine/local/espeak_engine.h"

#include <espeak-ng/speak_lib.h>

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

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
  // libespeak-ng is a process-wide singleton itself; this mirrors it.
  static EspeakEngine engine;
  return engine;
}

EspeakEngine::EspeakEngine() {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return;
  espeak_SetSynthCallback(CaptureSamples);
  sampleRate_ = rate;
}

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

bool EspeakEngine::Phonemize(const std::string& text, const std::string& voiceName,
                             std::vector<std::string>* clauses) {
  if (!ready()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (espeak_SetVoiceByName(voiceName.c_str()) != EE_OK) return false;
  constexpr int kIpa = 0x02;
  const void* cursor = text.c_str();
  while (cursor) {
    const char* start = static_cast<const char*>(cursor);
    const char* phonemes = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, kIpa);
    std::string clause = phonemes ? phonemes : "";
    // The library drops the clause's closing mark; take it back from the
    // text it consumed.
    const char* end = cursor ? static_cast<const char*>(cursor) : start + std::char_traits<char>::length(start);
    while (end > start && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\t' || end[-1] == '\r')) --end;
    if (!clause.empty() && end > start && std::char_traits<char>::find(".,;:!?", 6, end[-1])) clause += end[-1];
    if (!clause.empty()) clauses->push_back(std::move(clause));
  }
  return true;
}

}  // namespace vl
