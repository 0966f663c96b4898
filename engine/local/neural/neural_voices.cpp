/*
 * Maps the voice choice of a request to an installed piper voice and speaks through it.
 * LoadNeuralVoices builds the map once, sharing one lazily loaded network between choices that use
 * the same voice. A request then looks up its choice, has espeak-ng turn the text into phoneme
 * clauses, joins these into sentences, runs the network and scales its floats to 16-bit samples.
 * Choices without a voice keep a stored reason, which is returned when one of them is asked for.
 */
#include "engine/local/neural/neural_voices.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/local/espeak_engine.h"
#include "engine/local/local_synthesizer.h"
#include "engine/local/neural/piper_voice.h"
#include "engine/local/pcm_resample.h"
#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"

namespace vl {
namespace {

// LoadNeuralVoices walks this list, so a choice missing here ends up in neither of its maps.
constexpr const char* kVoiceChoices[] = {"0", "1", "3", "4"};

// Whatever is not "0", "1" or "3" gets the last name, so callers must pass a choice from
// kVoiceChoices.
const char* ChoiceName(const std::string& per) {
  if (per == "0") return "standard female";
  if (per == "1") return "standard male";
  if (per == "3") return "emotional male";
  return "emotional female";
}

// Clauses ending in a comma, colon or semicolon belong to the sentence that
// follows; the network gives each sentence its own intonation.
std::vector<std::string> JoinSentences(const std::vector<std::string>& clauses) {
  // For example "hello,", "world.", "bye." become "hello, world." and "bye.". Clauses must not be
  // empty, since the last character of each is read. A trailing comma at the very end just leaves
  // the last sentence as it is.
  std::vector<std::string> sentences;
  bool open = false;
  for (const std::string& c : clauses) {
    if (open) sentences.back() += " " + c;
    else sentences.push_back(c);
    const char last = c.back();
    open = last == ',' || last == ';' || last == ':';
  }
  return sentences;
}

// Clamps before the cast, because converting an out-of-range double to int16_t is undefined. A
// value of 0.8 with gain 2 gives 52427 and is cut to 32767.
int16_t ToSample(float v, double gain) {
  const double s = std::round(static_cast<double>(v) * gain * 32767.0);
  return static_cast<int16_t>(std::clamp(s, -32768.0, 32767.0));
}

// One installed voice, its network loaded on first use.
class LazyVoice {
 public:
  LazyVoice(std::string folder, std::string name, int threads)
      : folder_(std::move(folder)), name_(std::move(name)), threads_(threads) {}

  // The lock is held during the load, so a second request for the same voice waits for the first
  // instead of loading again. A failed load is remembered too: later calls get the same error
  // without another try. The pointer belongs to this object and must not outlive it.
  const PiperVoice* Get(std::string* why) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_) {
      tried_ = true;
      voice_ = PiperVoice::Load(folder_, name_, threads_, &loadError_);
    }
    if (!voice_) *why = loadError_;
    return voice_.get();
  }

 private:
  std::string folder_, name_;
  int threads_;
  mutable std::mutex mutex_;
  mutable bool tried_ = false;
  mutable std::unique_ptr<PiperVoice> voice_;
  mutable std::string loadError_;
};

class NeuralVoices : public ISynthesisVoices {
 public:
  explicit NeuralVoices(std::map<std::string, std::shared_ptr<LazyVoice>> byChoice, std::map<std::string, std::string> gaps)
      : byChoice_(std::move(byChoice)), gaps_(std::move(gaps)) {}

  bool Speak(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm16k,
             std::string* why) const override {
    std::vector<int16_t> native;
    int rate = 0;
    // The volume is already applied at the voice's own rate; only the resampling is left to do
    // here.
    if (!SpeakAtOwnRate(text, settings, &native, &rate, why)) return false;
    if (!ResampleMono16(native, rate, kServiceSampleRate, pcm16k)) {
      *why = "resampling the neural voice failed";
      return false;
    }
    return true;
  }

  bool SpeakAtOwnRate(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* native,
                      int* rate, std::string* why) const override {
    auto it = byChoice_.find(settings.per);
    if (it == byChoice_.end()) {
      // A known choice without an installed voice returns the reason kept at loading; an unknown
      // choice gets a general message.
      auto gap = gaps_.find(settings.per);
      *why = gap != gaps_.end() ? gap->second : "voice " + settings.per + " has no neural voice";
      return false;
    }
    const PiperVoice* voice = it->second->Get(why);
    if (!voice) return false;
    std::vector<std::string> clauses;
    EspeakEngine& engine = EspeakEngine::Instance();
    // The phonemes must come from the espeak-ng voice named in the network's own settings, because
    // its phoneme table is keyed by them.
    if (!engine.Phonemize(text, voice->config().espeakVoice, &clauses)) {
      const std::string problem = engine.problem();
      *why = problem.empty() ? "espeak-ng could not phonemize for voice " + voice->config().espeakVoice : problem;
      return false;
    }
    std::vector<float> samples;
    if (!voice->Speak(JoinSentences(clauses), static_cast<float>(SpeedFactor(settings.speedLevel)), &samples, why))
      return false;
    // The gain is applied to the floats, so rounding and clipping happen once.
    const double gain = VolumeFactor(settings.volumeLevel);
    native->resize(samples.size());
    std::transform(samples.begin(), samples.end(), native->begin(), [gain](float v) { return ToSample(v, gain); });
    *rate = voice->config().sampleRate;
    return true;
  }

 private:
  // Shared pointers, because several choices can hold the same voice: "1" and "3" both name
  // en_US-john-medium.
  std::map<std::string, std::shared_ptr<LazyVoice>> byChoice_;
  std::map<std::string, std::string> gaps_;  // choice -> why espeak-ng speaks it
};

}  // namespace

const std::vector<std::string>& NeuralVoicesFor(const std::string& per) {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"0", {"en_US-ljspeech-medium", "en_GB-cori-high"}},
      {"1", {"en_US-john-medium"}},
      {"3", {"en_US-john-medium"}},
      {"4", {"en_GB-cori-high", "en_US-ljspeech-medium"}},
  };
  // The result is a reference, so an unknown choice needs an empty list that outlives the call.
  static const std::vector<std::string> none;
  auto it = table.find(per);
  return it == table.end() ? none : it->second;
}

std::shared_ptr<const ISynthesisVoices> LoadNeuralVoices(const NeuralVoiceOptions& options,
                                                         std::vector<std::string>* notes) {
  const ModelStore store(options.modelsFolder, HubEndpoint());
  std::map<std::string, std::shared_ptr<LazyVoice>> loaded;  // by voice name: one network per voice
  std::map<std::string, std::shared_ptr<LazyVoice>> byChoice;
  std::map<std::string, std::string> gaps;
  for (const char* per : kVoiceChoices) {
    std::string firstWhy;
    for (const std::string& name : NeuralVoicesFor(per)) {
      std::string why;
      const std::string folder = store.FindModel(name, &why);
      if (folder.empty()) {
        // Keeps the first reason given, normally that of the preferred voice, so the note is about
        // the voice tried first.
        if (firstWhy.empty()) firstWhy = why;
        continue;
      }
      auto& voice = loaded[name];
      // With only en_GB-cori-high installed, "0" creates the entry and "4" finds it again, so both
      // share one network.
      if (!voice) voice = std::make_shared<LazyVoice>(folder, name, options.threads);
      byChoice[per] = voice;
      break;
    }
    if (byChoice.count(per)) continue;
    gaps[per] = std::string("voice ") + per + " (" + ChoiceName(per) + ") speaks with espeak-ng: " + firstWhy;
    if (notes) notes->push_back(gaps[per]);
  }
  // The reasons in gaps are dropped here, but *notes already has them.
  if (byChoice.empty()) return nullptr;
  return std::make_shared<NeuralVoices>(std::move(byChoice), std::move(gaps));
}

}  // namespace vl
