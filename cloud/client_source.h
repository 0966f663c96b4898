#pragma once
// Where speech requests take their client: the one in use, and a fresh one
// once the service has refused a token. Requests hold a shared_ptr copy, so
// a client replaced meanwhile lives until its last request has returned.
// The program makes one source for its engine and hands it to the jobs.
#include <functional>
#include <memory>
#include <mutex>

#include "cloud/speech_account.h"
#include "cloud/transport_settings.h"

namespace vl {

// Only named here: the users of a client include cloud/speech_client.h,
// so a source can be handed through layers that never touch JSON.
class SpeechClient;

class ISpeechClients {
 public:
  virtual ~ISpeechClients() = default;
  // The client in use; null when none can be made.
  virtual std::shared_ptr<SpeechClient> Get() = 0;
  // Replaces the client in use with a fresh one (no token yet); false when
  // none can be made, the old one then stays.
  virtual bool Renew() = 0;
};

// A source of its own, built from a factory (the chosen engine's
// credentials and addresses).
class SpeechClients final : public ISpeechClients {
 public:
  using Factory = std::function<std::shared_ptr<SpeechClient>()>;
  explicit SpeechClients(Factory factory);
  std::shared_ptr<SpeechClient> Get() override;
  bool Renew() override;

 private:
  std::mutex mutex_;
  Factory factory_;
  std::shared_ptr<SpeechClient> client_;
};

// Makes the service's own client for these credentials and addresses each
// time it is called, so the composition root can build a source without
// seeing the client itself.
SpeechClients::Factory ServiceClientFactory(const SpeechCredentials& credentials,
                                            const SpeechEndpoints& endpoints,
                                            const TransportSettings& transport);

}  // namespace vl
