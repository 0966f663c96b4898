/*
 * Wraps the backend in an InProcessTransport and registers it, or null, as the local transport.
 */
#include "engine/server/local_endpoint.h"

#include "cloud/local_transport.h"
#include "engine/server/in_process_transport.h"

namespace vl {

void SetLocalBackend(std::shared_ptr<ISpeechBackend> backend) {
  SetLocalTransport(backend ? std::make_shared<InProcessTransport>(std::move(backend)) : nullptr);
}

}  // namespace vl
