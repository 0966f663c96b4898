// vocalith-speechd: serves the speech service's protocol on loopback.
// Prints "listening on HOST:PORT" once bound, stops on SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/local/local_backend.h"
#ifdef VOCALITH_NEURAL_VOICES
#include "engine/local/neural/neural_voices.h"
#endif
#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"
#include "engine/models/models_folder.h"
#include "engine/server/credential_gate.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "support/settings.h"
#include "tools/speechd/speechd_options.h"

namespace {

std::string ModelsFolder(const vl::SpeechdOptions& options) {
  const std::string settings = options.settingsFile.empty() ? vl::GetAppInfo().settingsPath : options.settingsFile;
  return vl::ResolveModelsFolder(options.modelsFolder, settings);
}

// The installed Whisper model Mandarin reads best with (small; base and tiny
// miss more characters), which serves English too; "" when none is.
std::string WhisperFolder(const std::string& modelsFolder) {
  const vl::ModelStore store(modelsFolder, vl::HubEndpoint());
  for (const char* name : {"whisper-small", "whisper-base", "whisper-tiny"}) {
    const std::string folder = store.FindModel(name, nullptr);
    if (!folder.empty()) return folder;
  }
  return "";
}

// The installed piper voices for English, the same voice choices as the
// desktop program and the CLI; each choice without its voice is named on
// stderr with the command that fetches it, and speaks with espeak-ng.
std::shared_ptr<const vl::ISynthesisVoices> NeuralVoices(const std::string& modelsFolder) {
#ifdef VOCALITH_NEURAL_VOICES
  vl::NeuralVoiceOptions voices;
  voices.modelsFolder = modelsFolder;
  // Requests are spoken side by side here: two runtime threads each, as
  // for the desktop program, is where one request speaks fastest.
  voices.threads = std::min(2, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  std::vector<std::string> notes;
  auto loaded = vl::LoadNeuralVoices(voices, &notes);
  for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
  return loaded;
#else
  (void)modelsFolder;
  return nullptr;
#endif
}

std::shared_ptr<vl::ISpeechBackend> MakeBackend(const vl::SpeechdOptions& options) {
  const std::string& name = options.backend;
  if (name == "local") {
    const std::string models = ModelsFolder(options);
    vl::LocalEngineOptions local;
    local.whisperModel = WhisperFolder(models);
    local.voices = NeuralVoices(models);
    return vl::MakeLocalSpeechBackend(local);
  }
  if (name == "scripted") return std::make_shared<vl::ScriptedBackend>();
  return nullptr;
}

// Blocks the stop signals in every thread (the server's threads inherit the
// mask), so only the sigwait below receives them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// The credentials a token is given for, from the settings file; false (and
// a line on stderr) when it names none.
bool LoadAcceptedCredentials(const vl::SpeechdOptions& options, vl::AcceptedCredentials& out,
                             std::string& path) {
  path = options.settingsFile.empty() ? vl::GetAppInfo().settingsPath : options.settingsFile;
  const vl::UserSettings settings = vl::ReadUserSettings(path);
  out.apiKey = settings.apiKey;
  out.secretKey = settings.secretKey;
  if (out.complete()) return true;
  std::fprintf(stderr, "no APIKey/SecretKey set in %s: refusing to give tokens for any credentials%s\n",
               path.c_str(), options.allowRemote ? " to other machines" : "");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  vl::SpeechdOptions options;
  int exitCode = 0;
  if (!vl::ParseSpeechdOptions(argc, argv, /*haveLocal=*/true, options, &exitCode)) return exitCode;
  if (options.backend == "local") {
    // Serving without the models the folder was meant to hold would answer
    // with another recognizer than the one set up, with no word about it.
    const std::string unusable = vl::ModelsFolderProblem(ModelsFolder(options));
    if (!unusable.empty()) {
      std::fprintf(stderr, "%s (--models, or ModelsFolder in the settings)\n", unusable.c_str());
      return 2;
    }
  }
  std::shared_ptr<vl::ISpeechBackend> backend = MakeBackend(options);
  if (!backend) {
    std::fprintf(stderr, "backend %s is not built in\n", options.backend.c_str());
    return 2;
  }
  std::string credentialsPath;
  if (options.checkCredentials()) {
    vl::AcceptedCredentials accepted;
    if (!LoadAcceptedCredentials(options, accepted, credentialsPath)) return 2;
    backend = std::make_shared<vl::CredentialGate>(backend, accepted);
  }
  const sigset_t stopSignals = BlockStopSignals();
  vl::SpeechServer server(backend);
  std::string why;
  if (!server.Start(options.server, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  const bool v6 = options.server.host.find(':') != std::string::npos;
  std::printf("listening on %s%s%s:%d (%s, %s backend)\n", v6 ? "[" : "",
              options.server.host.c_str(), v6 ? "]" : "", server.port(),
              server.tls() ? "https" : "http", options.backend.c_str());
  if (options.checkCredentials()) {
    std::printf("%s; tokens only for the APIKey and SecretKey in %s\n",
                vl::IsLoopbackListenHost(options.server.host) ? "loopback only" : "open to other machines",
                credentialsPath.c_str());
  } else {
    std::printf("loopback only; any credentials get a token\n");
  }
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
