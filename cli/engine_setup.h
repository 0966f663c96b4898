#pragma once
// Connects the process to the speech engine the user chose: the shared
// speech client for the cloud service or for the in-process local engine,
// and, for local recognition, the pool of recognizer instances.
#include <memory>
#include <string>

#include "cloud/service_endpoints.h"
#include "engine/local/recognizer_pool.h"
#include "support/settings.h"

namespace vlcli {

struct EngineSetup {
  vl::EngineChoice choice;
  // Set for speech to text with the local engine.
  std::unique_ptr<vl::RecognizerPool> recognizers;
};

// settingsPath is read again whenever the client is renewed, so fresh
// credentials take effect. recognitionJobs 0 = one per core.
EngineSetup SetUpEngine(const std::string& settingsPath, const std::string& service, bool recognition,
                        int recognitionJobs);

}  // namespace vlcli
