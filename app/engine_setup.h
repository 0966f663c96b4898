#pragma once
// Connects the process to the speech engine the user chose: the shared
// speech client for the cloud service or for the in-process local engine,
// and, for local recognition, the recognizer the jobs hand chunks to. The
// one place that names the concrete engines.
#include <memory>
#include <string>

#include "cloud/service_endpoints.h"
#include "model/chunk_recognizer.h"

namespace vl {

class RecognizerPool;

struct EngineSetup {
  EngineChoice choice;
  // Set for speech to text with the local engine: chunks go straight to
  // the local recognizer instances (pool before recognizer: it outlives it).
  std::shared_ptr<RecognizerPool> recognizerPool;
  std::unique_ptr<IChunkRecognizer> recognizer;
};

// settingsPath is read again whenever the client is renewed, so fresh
// credentials take effect. recognitionJobs 0 = the settings' count, else
// one per core.
EngineSetup SetUpEngine(const std::string& settingsPath, const std::string& service, bool recognition,
                        int recognitionJobs);

}  // namespace vl
