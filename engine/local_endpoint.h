#pragma once
// The process-wide backend behind "local://" addresses. The transport hands
// every local:// request to HandleServiceRequest with this backend, in
// process and without a socket. The program installs the local speech engine
// here at start-up; tests install a scripted backend. Replacing it while a
// request runs is safe: that request keeps its own reference.
#include <memory>

#include "engine/speech_backend.h"

namespace vl {

void SetLocalBackend(std::shared_ptr<ISpeechBackend> backend);
// null when none is installed (local:// requests then fail to connect).
std::shared_ptr<ISpeechBackend> GetLocalBackend();

}  // namespace vl
