#pragma once
// The backend behind "local://" addresses. Installing one registers an
// in-process transport for it with the client layer, so every local://
// request goes to HandleServiceRequest with this backend, in process and
// without a socket. The program installs the local speech engine here at
// start-up; tests install a scripted backend. Replacing it while a request
// runs is safe: that request keeps its own reference.
#include <memory>

#include "engine/server/speech_backend.h"

namespace vl {

// null removes it (local:// requests then fail to connect).
void SetLocalBackend(std::shared_ptr<ISpeechBackend> backend);

}  // namespace vl
