#include "app/engine_setup.h"

#include <algorithm>
#include <thread>

#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/recognizer_budget.h"
#include "engine/local/recognizer_pool.h"
#include "engine/server/local_endpoint.h"
#ifdef VOCALITH_NEURAL_VOICES
#include "engine/local/neural/neural_voices.h"
#include "engine/models/models_folder.h"
#endif

namespace vl {
namespace {

// The local engine accepts any credentials but the protocol needs some;
// these name the installation, they open nothing.
SpeechCredentials LocalCredentials() { return SpeechCredentials{"local", "vocalith-local", "vocalith-local"}; }

SpeechCredentials CredentialsOf(const UserSettings& s) { return SpeechCredentials{s.appId, s.apiKey, s.secretKey}; }

// The count asked for on the command line or in the settings; 0 = none.
int AskedRecognizers(const AppConfig& config) {
  if (config.recognitionJobs > 0) return config.recognitionJobs;
  return config.user.recognitionJobs > 0 ? config.user.recognitionJobs : 0;
}

}  // namespace

bool SetUpEngine(const AppConfig& config, EngineSetup* setup, std::string* error) {
  setup->choice = ChooseEngine(config.user, config.engineOverride);
  const bool local = setup->choice.local;
  if (!local && (config.user.apiKey.empty() || config.user.secretKey.empty())) {
    *error = "cloud service chosen but no APIKey/SecretKey set in " + config.settingsPath;
    return false;
  }
  if (local) {
    LocalEngineOptions options;
    options.recognizers = 1;  // requests through local:// are one at a time here
#ifdef VOCALITH_NEURAL_VOICES
    // Installed voices only; a choice without one stays with espeak-ng.
    NeuralVoiceOptions voices;
    voices.modelsFolder = ResolveModelsFolder("", config.settingsPath);
    // measured: 2 threads speak 1.3-1.5x faster than 1
    voices.threads = std::min(2, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    options.voices = LoadNeuralVoices(voices, nullptr);
#endif
    SetLocalBackend(MakeLocalSpeechBackend(options));
    const int budget = static_cast<int>(DefaultRecognizerCount());
    const int asked = AskedRecognizers(config);
    const int jobs = asked > 0 ? asked : budget;
    if (asked > budget) {
      setup->warning = "warning: " + std::to_string(asked) + " recognizers take about " +
                       std::to_string(static_cast<uint64_t>(asked) * kRecognizerFootprintBytes >> 20) +
                       " MiB; this machine has room for " + std::to_string(budget) +
                       " (half of the available memory)";
    }
    setup->recognizerPool = std::make_shared<RecognizerPool>(RecognizerModel(), static_cast<size_t>(jobs));
    setup->recognizer = std::make_unique<LocalChunkRecognizer>(*setup->recognizerPool, jobs);
  }
  // A renewed client (after the service refused a token) uses the
  // credentials read at start; the settings are not read again.
  const SpeechCredentials credentials = local ? LocalCredentials() : CredentialsOf(config.user);
  const SpeechEndpoints endpoints = setup->choice.endpoints;
  TransportSettings limits;
  limits.connectTimeoutMs = config.user.networkTimeoutSeconds * 1000;
  limits.totalTimeoutMs = limits.connectTimeoutMs;
  limits.lowSpeedSeconds = config.user.networkTimeoutSeconds;
  setup->clients = std::make_unique<SpeechClients>([credentials, endpoints, limits] {
    return std::make_shared<SpeechClient>(credentials, endpoints, limits);
  });
  return true;
}

}  // namespace vl
