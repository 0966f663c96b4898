#pragma once
// Connects the process to the speech engine the settings chose: the shared
// speech client for the cloud service or for the in-process local engine,
// and, with the local engine, the recognizer the jobs hand chunks to. The
// one place that names the concrete engines.
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "cloud/client_source.h"
#include "cloud/service_endpoints.h"
#include "model/chunk_recognizer.h"

namespace vl {

class RecognizerPool;

struct EngineSetup {
  EngineChoice choice;
  // Set with the local engine: chunks go straight to the local recognizer
  // instances (pool before recognizer: it outlives it). Instances load
  // their model only when a recording needs them.
  std::shared_ptr<RecognizerPool> recognizerPool;
  std::unique_ptr<IChunkRecognizer> recognizer;
  // The recognition languages the local recognizers cover, the program's
  // main language first when covered ("zh", "en", then every other one a
  // Whisper model knows, and "auto" where a model can find the language);
  // empty with the cloud.
  std::vector<std::string> languages;
  // One line for stderr when the recognizer count asked for is more than
  // the machine's memory holds; empty otherwise.
  std::string warning;
  // The speech client of the chosen engine, handed to the jobs.
  std::unique_ptr<SpeechClients> clients;
};

// The engine of config.engineOverride, else of the settings' Engine. False
// with *error, and nothing set up, when the cloud service is chosen without
// both keys: it could only fail, after a network attempt. Recognizers: the
// command line's count, else the settings', else one per core as far as
// half the available memory holds. With installed Whisper models (the
// models folder of the settings), English and Mandarin are recognised by
// them; pocketsphinx reads English otherwise.
bool SetUpEngine(const AppConfig& config, EngineSetup* setup, std::string* error);

}  // namespace vl
