#include "app/engine_setup.h"

#include <algorithm>
#include <thread>

#include "cloud/shared_client.h"
#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/recognizer_pool.h"
#include "engine/server/local_endpoint.h"
#ifdef VOCALITH_NEURAL_VOICES
#include "engine/local/neural/neural_voices.h"
#include "engine/models/models_folder.h"
#endif
#include "support/settings.h"

namespace vl {
namespace {

// The local engine accepts any credentials but the protocol needs some;
// these name the installation, they open nothing.
SpeechCredentials LocalCredentials() { return SpeechCredentials{"local", "vocalith-local", "vocalith-local"}; }

SpeechCredentials CredentialsOf(const UserSettings& s) { return SpeechCredentials{s.appId, s.apiKey, s.secretKey}; }

}  // namespace

EngineSetup SetUpEngine(const std::string& settingsPath, const std::string& service, bool recognition,
                        int recognitionJobs) {
  EngineSetup setup;
  const UserSettings settings = ReadUserSettings(settingsPath);
  setup.choice = ChooseEngine(settings, service);
  const bool local = setup.choice.local;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = recognitionJobs > 0 ? recognitionJobs : (settings.recognitionJobs > 0 ? settings.recognitionJobs : cores);
  if (local) {
    LocalEngineOptions options;
    options.recognizers = 1;  // requests through local:// are one at a time here
#ifdef VOCALITH_NEURAL_VOICES
    // Installed voices only; a choice without one stays with espeak-ng.
    NeuralVoiceOptions voices;
    voices.modelsFolder = ResolveModelsFolder("", settingsPath);
    voices.threads = std::min(2, cores);  // measured: 2 threads speak 1.3-1.5x faster than 1
    options.voices = LoadNeuralVoices(voices, nullptr);
#endif
    SetLocalBackend(MakeLocalSpeechBackend(options));
    if (recognition) {
      setup.recognizerPool = std::make_shared<RecognizerPool>(RecognizerModel(), static_cast<size_t>(jobs));
      setup.recognizer = std::make_unique<LocalChunkRecognizer>(*setup.recognizerPool, jobs);
    }
  }
  const SpeechEndpoints endpoints = setup.choice.endpoints;
  SetSpeechClientFactory([settingsPath, endpoints, local] {
    const SpeechCredentials credentials = local ? LocalCredentials() : CredentialsOf(ReadUserSettings(settingsPath));
    return std::make_shared<SpeechClient>(credentials, endpoints);
  });
  RenewSpeechClient();
  return setup;
}

}  // namespace vl
