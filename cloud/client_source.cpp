#include "cloud/client_source.h"

#include "cloud/shared_client.h"

namespace vl {
namespace {

class ProcessClients final : public ISpeechClients {
 public:
  std::shared_ptr<SpeechClient> Get() override { return GetSharedSpeechClient(); }
  bool Renew() override { return RenewSpeechClient(); }
};

}  // namespace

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

ISpeechClients& ProcessSpeechClients() {
  static ProcessClients clients;
  return clients;
}

}  // namespace vl
