/*
 * Chooses the speech engine for a run and installs what its clients need. The choice comes from
 * the settings file and the requested service; a local choice also registers a backend and, for
 * recognition, builds a pool of recognizers. The client factory is process-wide state, so it is
 * set before the client is renewed at the end.
 */
#include "cli/engine_setup.h"

#include <thread>

#include "cloud/shared_client.h"
#include "engine/local/local_backend.h"
#include "engine/local_endpoint.h"

namespace vlcli {
namespace {

// The local engine accepts any credentials but the protocol needs some;
// these name the installation, they open nothing.
vl::SpeechCredentials LocalCredentials() { return vl::SpeechCredentials{"local", "vocalith-local", "vocalith-local"}; }

vl::SpeechCredentials CredentialsOf(const vl::UserSettings& s) {
  return vl::SpeechCredentials{s.appId, s.apiKey, s.secretKey};
}

}  // namespace

EngineSetup SetUpEngine(const std::string& settingsPath, const std::string& service, bool recognition,
                        int recognitionJobs) {
  EngineSetup setup;
  const vl::UserSettings settings = vl::ReadUserSettings(settingsPath);
  setup.choice = vl::ChooseEngine(settings, service);
  const bool local = setup.choice.local;
  // hardware_concurrency may return 0 when the count is unknown, so at least one core is assumed.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // The caller's number wins, then the one in the settings, then the core count: 0 from the caller
  // and 3 in the settings gives 3.
  const int jobs = recognitionJobs > 0 ? recognitionJobs : (settings.recognitionJobs > 0 ? settings.recognitionJobs : cores);
  if (local) {
    vl::LocalEngineOptions options;
    options.recognizers = 1;  // requests through local:// are one at a time here
    vl::SetLocalBackend(vl::MakeLocalSpeechBackend(options));
    // The pool is built just for local recognition; otherwise setup.recognizers is left as it was
    // constructed.
    if (recognition)
      setup.recognizers = std::make_unique<vl::RecognizerPool>(vl::RecognizerModel(), static_cast<size_t>(jobs));
  }
  const vl::SpeechEndpoints endpoints = setup.choice.endpoints;
  // Captures copies, because the factory is kept after this function returns. Cloud credentials
  // are read from the file again for each client it makes, while the endpoints stay as chosen
  // here.
  vl::SetSpeechClientFactory([settingsPath, endpoints, local] {
    const vl::SpeechCredentials credentials =
        local ? LocalCredentials() : CredentialsOf(vl::ReadUserSettings(settingsPath));
    return std::make_shared<vl::SpeechClient>(credentials, endpoints);
  });
  vl::RenewSpeechClient();
  return setup;
}

}  // namespace vlcli
