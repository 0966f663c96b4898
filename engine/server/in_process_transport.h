#pragma once
// The in-process transport for "local://" addresses: each request goes
// straight to the request handler with one backend, no socket involved.
// Faults a scripted backend asks for are played out here as the network
// would (a delay past the time limit times out, a cut reply arrives half),
// so the client's own transport knows nothing of them. A stop ends those
// waits as it ends a network transfer.
#include <memory>
#include <string>

#include "cloud/local_transport.h"
#include "engine/server/speech_backend.h"

namespace vl {

class InProcessTransport : public ILocalTransport {
 public:
  explicit InProcessTransport(std::shared_ptr<ISpeechBackend> backend);
  LocalTransferReply Transfer(const std::string& url, const std::string* body, const ParamMap* headers,
                              long timeoutMs, const CancelCheck& cancel) override;

 private:
  std::shared_ptr<ISpeechBackend> backend_;
};

}  // namespace vl
