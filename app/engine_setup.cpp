#include "app/engine_setup.h"

#include <algorithm>
#include <functional>

#include "engine/local/language_recognizers.h"
#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/recognizer_budget.h"
#include "engine/local/recognition_request.h"
#include "engine/local/recognizer_pool.h"
#include "engine/local/whisper_chunk_recognizer.h"
#include "engine/local/whisper_languages.h"
#include "engine/models/hub_address.h"
#include "engine/models/model_catalogue.h"
#include "engine/models/model_store.h"
#include "engine/models/models_folder.h"
#include "engine/server/in_process_transport.h"
#include "support/usable_cpus.h"
#ifdef VOCALITH_NEURAL_VOICES
#include "engine/local/neural/neural_voices.h"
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

struct InstalledWhisper {
  std::string name, folder;
};

// The first of the names that is installed; empty name when none is.
InstalledWhisper FirstInstalled(const ModelStore& store, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string folder = store.FindModel(name, nullptr);
    if (!folder.empty()) return {name, folder};
  }
  return {};
}

// English: base reads clean speech within the word-error goal at ~14x
// realtime on 2 threads; small is more accurate but three times slower.
// Mandarin: small, as base and tiny miss too many characters. The turbo
// model reads Mandarin better (10 % CER against 29 % on synthesized
// speech) but takes 4-5 times small's time per second of audio and about
// 1.7 GB: it is a default only where it is the one installed (else
// chosen by --model).
const std::vector<std::string>& EnglishChoices() {
  static const std::vector<std::string> names = {"whisper-base", "whisper-small", "whisper-tiny",
                                                 "whisper-large-v3-turbo"};
  return names;
}
const std::vector<std::string>& ChineseChoices() {
  static const std::vector<std::string> names = {"whisper-small", "whisper-base", "whisper-tiny",
                                                 "whisper-large-v3-turbo"};
  return names;
}

struct WhisperRecognizers {
  std::unique_ptr<IChunkRecognizer> english, chinese;
  std::string englishName, chineseName, backendFolder;
  std::string warning;  // more recognizers asked for than the CPUs run
  // Every other language, and finding the language of a recording: the
  // Mandarin model, the most capable one installed.
  std::function<std::unique_ptr<IChunkRecognizer>(const std::string&)> anyLanguage;
};

// Chunks at once and BLAS threads for each: OpenBLAS keeps one thread count
// per process, so every state uses the same; two threads per state take
// most of the speed-up one window allows.
WhisperRecognizers MakeWhisperRecognizers(const ModelStore& store, int asked, int beams,
                                          const InstalledWhisper& chosen) {
  WhisperRecognizers out;
  const InstalledWhisper en = chosen.name.empty() ? FirstInstalled(store, EnglishChoices()) : chosen;
  const InstalledWhisper zh = chosen.name.empty() ? FirstInstalled(store, ChineseChoices()) : chosen;
  if (en.name.empty() && zh.name.empty()) return out;
  // The CPUs this process may use (a pinned or throttled process has fewer
  // than the machine): more threads than those only wait for each other.
  const int cores = static_cast<int>(UsableCpuCount());
  const int threads = cores >= 2 ? 2 : 1;
  const int states = asked > 0 ? asked : std::max(1, std::min(4, cores / threads));
  out.warning = WhisperCountWarning(static_cast<size_t>(states), static_cast<size_t>(threads), static_cast<size_t>(cores));
  std::shared_ptr<WhisperModelSlot> enSlot, zhSlot;
  if (!en.name.empty()) enSlot = std::make_shared<WhisperModelSlot>(en.folder, en.name, states);
  if (!zh.name.empty()) zhSlot = zh.name == en.name ? enSlot : std::make_shared<WhisperModelSlot>(zh.folder, zh.name, states);
  if (enSlot) out.english = std::make_unique<WhisperChunkRecognizer>(enSlot, "en", states, threads, beams);
  if (zhSlot) out.chinese = std::make_unique<WhisperChunkRecognizer>(zhSlot, "zh", states, threads, beams);
  std::shared_ptr<WhisperModelSlot> anySlot = zhSlot ? zhSlot : enSlot;
  out.anyLanguage = [anySlot, states, threads, beams](const std::string& language) -> std::unique_ptr<IChunkRecognizer> {
    const std::vector<std::string>& known = WhisperLanguageCodes();
    if (!language.empty() && std::find(known.begin(), known.end(), language) == known.end()) return nullptr;
    return std::make_unique<WhisperChunkRecognizer>(anySlot, language, states, threads, beams);
  };
  out.englishName = en.name;
  out.chineseName = zh.name;
  out.backendFolder = zh.name.empty() ? en.folder : zh.folder;
  return out;
}

// The Whisper models the recognizers would take that are there but damaged
// (a file of the wrong size), each with the command that repairs it: they
// are passed over, so this is said before the work.
std::vector<std::string> DamagedWhisperModels(const ModelStore& store) {
  std::vector<std::string> reasons;
  for (const std::string& name : EnglishChoices()) {
    const ModelEntry* entry = store.Entry(name);
    if (!entry || store.StatusOf(*entry).damaged.empty()) continue;
    std::string why;
    store.FindModel(name, &why);
    reasons.push_back(why + " (it is not used until then)");
  }
  return reasons;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& before, const std::string& between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : between) + before + line;
  return text;
}

// The model named for this run, which must be an installed Whisper model
// of the catalogue; false with the reason (and what to type) otherwise.
bool ChosenWhisper(const ModelStore& store, const std::string& name, InstalledWhisper* out, std::string* error) {
  if (name.empty()) return true;
  const ModelEntry* entry = store.Entry(name);
  if (!entry || entry->task != "speech-to-text") {
    std::string names;
    for (const ModelStatus& m : store.List()) {
      if (m.entry->task == "speech-to-text") names += (names.empty() ? "" : ", ") + m.entry->name;
    }
    *error = "\"" + name + "\" is not a speech recognition model; the models are " + names;
    return false;
  }
  std::string why;
  out->folder = store.FindModel(name, &why);
  if (out->folder.empty()) {
    *error = why;
    return false;
  }
  out->name = name;
  return true;
}

std::string MissingLanguage(const std::string& language) {
  if (language == "zh") return kNoChineseModelMessage;
  return "the local engine has no speech model for the language \"" + language + "\"";
}

std::string Described(const WhisperRecognizers& w) {
  if (w.englishName.empty() && w.chineseName.empty()) return "local engine (espeak-ng, pocketsphinx)";
  std::string models = w.englishName;
  if (!w.chineseName.empty() && w.chineseName != w.englishName)
    models += (models.empty() ? "" : " for English, ") + w.chineseName + " for Chinese";
  std::string text = "local engine (espeak-ng, Whisper " + models;
  if (w.englishName.empty()) text += ", pocketsphinx for English";
  const std::string any = w.chineseName.empty() ? w.englishName : w.chineseName;
  return text + ", " + any + " for other languages and for finding a recording's language)";
}

}  // namespace

bool SetUpEngine(const AppConfig& config, EngineSetup* setup, std::string* error) {
  setup->choice = ChooseEngine(config.user, config.engineOverride);
  const bool local = setup->choice.local;
  if (!local && (config.user.apiKey.empty() || config.user.secretKey.empty())) {
    *error = "cloud service chosen but no APIKey/SecretKey set in " + config.settingsPath;
    return false;
  }
  // The in-process engine that answers this run's local:// requests; the
  // clients built below are handed it.
  std::shared_ptr<ILocalTransport> localTransport;
  if (local) {
    const int asked = AskedRecognizers(config);
    const std::string modelsFolder = ResolveModelsFolder(config.modelsFolder, config.settingsPath);
    const std::string unusable = ModelsFolderProblem(modelsFolder);
    if (!unusable.empty()) {
      // Going on without its models would read with another recognizer
      // than the one the user set up, with no word about it.
      *error = unusable + " (--models, or ModelsFolder in " + config.settingsPath + ")";
      return false;
    }
    const ModelStore store(modelsFolder, HubEndpoint());
    InstalledWhisper chosen;
    if (!ChosenWhisper(store, config.whisperModel, &chosen, error)) return false;
    WhisperRecognizers whisper = MakeWhisperRecognizers(store, asked, std::max(1, config.whisperBeams), chosen);
    const std::vector<std::string> damaged = DamagedWhisperModels(store);
    setup->choice.description = Described(whisper);
    LocalEngineOptions options;
    options.recognizers = 1;  // requests through local:// are one at a time here
    options.whisperModel = whisper.backendFolder;
    options.whisperStates = 1;
#ifdef VOCALITH_NEURAL_VOICES
    // Installed voices only; a choice without one stays with espeak-ng.
    NeuralVoiceOptions voices;
    voices.modelsFolder = modelsFolder;
    // measured: 2 threads speak 1.3-1.5x faster than 1
    voices.threads = std::min(2, static_cast<int>(UsableCpuCount()));
    options.voices = LoadNeuralVoices(voices, nullptr);
#endif
    localTransport = std::make_shared<InProcessTransport>(MakeLocalSpeechBackend(options));
    const size_t cpus = UsableCpuCount();
    const uint64_t available = AvailableMemoryBytes();
    const int jobs = asked > 0 ? asked : static_cast<int>(RecognizerBudget(cpus, available));
    setup->warning = RecognizerCountWarning(static_cast<size_t>(std::max(asked, 0)), cpus, available);
    // A damaged model stands where the missing language's would be: the
    // item's reason names the command that repairs it, not another pull.
    auto recognizers = std::make_unique<LanguageRecognizers>([damaged](const std::string& language) {
      if (damaged.empty()) return MissingLanguage(language);
      return MissingLanguage(language) + "; " + Joined(damaged, "", "; ");
    });
    // The main language first: it is the default where it is covered.
    if (whisper.chinese) recognizers->Add("zh", std::move(whisper.chinese));
    if (whisper.english) {
      recognizers->Add("en", std::move(whisper.english));
    } else {
      setup->recognizerPool = std::make_shared<RecognizerPool>(RecognizerModel(), static_cast<size_t>(jobs));
      recognizers->Add("en", std::make_unique<LocalChunkRecognizer>(*setup->recognizerPool, jobs));
    }
    // The count was about pocketsphinx unless Whisper reads English; a
    // Whisper count that the CPUs cannot run is worth its line too.
    if (!whisper.englishName.empty() || setup->warning.empty()) setup->warning = whisper.warning;
    if (!damaged.empty()) {
      const std::string said = Joined(damaged, "warning: ", "\n");
      setup->warning = said + (setup->warning.empty() ? "" : "\n" + setup->warning);
    }
    setup->languages = recognizers->Languages();
    if (whisper.anyLanguage) {
      for (const std::string& code : WhisperLanguageCodes())
        if (std::find(setup->languages.begin(), setup->languages.end(), code) == setup->languages.end())
          setup->languages.push_back(code);
      setup->languages.push_back("auto");
      recognizers->SetAnyLanguage(std::move(whisper.anyLanguage));
    }
    setup->recognizer = std::move(recognizers);
  }
  // A renewed client (after the service refused a token) uses the
  // credentials read at start; the settings are not read again.
  const SpeechCredentials credentials = local ? LocalCredentials() : CredentialsOf(config.user);
  const SpeechEndpoints endpoints = setup->choice.endpoints;
  TransportSettings limits;
  limits.connectTimeoutMs = config.user.networkTimeoutSeconds * 1000;
  limits.totalTimeoutMs = limits.connectTimeoutMs;
  limits.lowSpeedSeconds = config.user.networkTimeoutSeconds;
  limits.local = localTransport;
  setup->clients = std::make_unique<SpeechClients>(ServiceClientFactory(credentials, endpoints, limits));
  return true;
}

}  // namespace vl
