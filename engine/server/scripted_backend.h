#pragma once
// A backend for tests: queued replies per endpoint, faults included (delays,
// connections cut mid-reply, bad JSON, error statuses, endless bodies), and a
// record of every request it received.
#include <deque>
#include <mutex>
#include <vector>

#include "engine/server/speech_backend.h"

namespace vl {

enum class ServiceEndpoint { kToken, kSynthesis, kRecognition };

class ScriptedBackend : public ISpeechBackend {
 public:
  // Replies are used once each, in order; with an empty queue the endpoint
  // answers with its default: a token "scripted-token-N" of 30 days, 1 KiB
  // of MP3-like bytes (zero bytes included), or the text "scripted".
  void Push(ServiceEndpoint endpoint, ServiceReply reply);
  void SetDefault(ServiceEndpoint endpoint, ServiceReply reply);

  std::vector<ServiceRequest> Requests() const;
  std::vector<ServiceRequest> Requests(ServiceEndpoint endpoint) const;
  void ClearRequests();

  ServiceReply Token(const ServiceRequest& req) override;
  ServiceReply Synthesize(const ServiceRequest& req) override;
  ServiceReply Recognize(const ServiceRequest& req) override;

  // The body of the default synthesis reply.
  static std::string DefaultAudio();

 private:
  ServiceReply Next(ServiceEndpoint endpoint, const ServiceRequest& req);
  ServiceReply DefaultFor(ServiceEndpoint endpoint);

  mutable std::mutex mutex_;
  std::deque<ServiceReply> queues_[3];
  bool hasDefault_[3] = {false, false, false};
  ServiceReply defaults_[3];
  std::vector<std::pair<ServiceEndpoint, ServiceRequest>> record_;
  int tokensIssued_ = 0;
};

}  // namespace vl
