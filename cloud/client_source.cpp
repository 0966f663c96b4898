#include "cloud/client_source.h"

#include "cloud/speech_client.h"

namespace vl {

SpeechClients::SpeechClients(Factory factory) : factory_(std::move(factory)) {}

std::shared_ptr<SpeechClient> SpeechClients::Get() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!client_ && factory_) client_ = factory_();
  return client_;
}

bool SpeechClients::Renew() {
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    factory = factory_;
  }
  std::shared_ptr<SpeechClient> fresh = factory ? factory() : nullptr;
  if (!fresh) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  client_ = std::move(fresh);
  return true;
}

SpeechClients::Factory ServiceClientFactory(const SpeechCredentials& credentials,
                                            const SpeechEndpoints& endpoints,
                                            const TransportSettings& transport) {
  return [credentials, endpoints, transport] {
    return std::make_shared<SpeechClient>(credentials, endpoints, transport);
  };
}

}  // namespace vl
