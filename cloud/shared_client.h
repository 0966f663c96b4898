#pragma once
// The process-wide shared SpeechClient. Requests take a std::shared_ptr
// copy, so a client replaced by RenewSpeechClient stays alive until the last
// request that started on it has returned.
#include <functional>
#include <memory>

#include "cloud/speech_client.h"

namespace vl {

using SpeechClientFactory = std::function<std::shared_ptr<SpeechClient>()>;

// Builds a fresh client from freshly loaded credentials; installed at
// start-up by the program (it knows where its settings live).
void SetSpeechClientFactory(SpeechClientFactory factory);

std::shared_ptr<SpeechClient> GetSharedSpeechClient();
void SetSharedSpeechClient(std::shared_ptr<SpeechClient> client);

// Replaces the shared client with one from the factory (no token yet, so
// its first request fetches one). False when no factory is installed or it
// gave no client; the old client then stays.
bool RenewSpeechClient();

}  // namespace vl
