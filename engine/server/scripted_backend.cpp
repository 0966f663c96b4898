/*
 * Records each request, then answers it from the endpoint's queue, else from the default set for
 * it, else from a built-in reply. The three overrides all go through Next, which holds mutex_
 * across both steps, so concurrent calls take replies in the order they are recorded. Requests
 * returns copies, which stay valid after ClearRequests.
 */
#include "engine/server/scripted_backend.h"

#include "engine/server/service_replies.h"

namespace vl {

namespace {

// The enum values 0 to 2 index arrays of three, so a new endpoint needs those arrays enlarged.
size_t IndexOf(ServiceEndpoint endpoint) { return static_cast<size_t>(endpoint); }

}  // namespace

std::string ScriptedBackend::DefaultAudio() {
  // An MPEG frame header, then bytes 0..255 repeated: zero bytes included.
  std::string audio("\xFF\xF3\x48\xC4", 4);
  // Starts after the 4 header bytes, so 1020 bytes are added.
  for (int i = 0; audio.size() < 1024; ++i) audio.push_back(static_cast<char>(i & 0xFF));
  return audio;
}

void ScriptedBackend::Push(ServiceEndpoint endpoint, ServiceReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queues_[IndexOf(endpoint)].push_back(std::move(reply));
}

void ScriptedBackend::SetDefault(ServiceEndpoint endpoint, ServiceReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag is needed because an untouched ServiceReply is itself a usable 200 reply.
  hasDefault_[IndexOf(endpoint)] = true;
  defaults_[IndexOf(endpoint)] = std::move(reply);
}

std::vector<ServiceRequest> ScriptedBackend::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ServiceRequest> out;
  for (const auto& entry : record_) out.push_back(entry.second);
  return out;
}

std::vector<ServiceRequest> ScriptedBackend::Requests(ServiceEndpoint endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ServiceRequest> out;
  for (const auto& entry : record_) {
    if (entry.first == endpoint) out.push_back(entry.second);
  }
  return out;
}

void ScriptedBackend::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  record_.clear();
}

ServiceReply ScriptedBackend::Token(const ServiceRequest& req) {
  return Next(ServiceEndpoint::kToken, req);
}

ServiceReply ScriptedBackend::Synthesize(const ServiceRequest& req) {
  return Next(ServiceEndpoint::kSynthesis, req);
}

ServiceReply ScriptedBackend::Recognize(const ServiceRequest& req) {
  return Next(ServiceEndpoint::kRecognition, req);
}

ServiceReply ScriptedBackend::Next(ServiceEndpoint endpoint, const ServiceRequest& req) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_.emplace_back(endpoint, req);
  auto& queue = queues_[IndexOf(endpoint)];
  if (queue.empty()) return DefaultFor(endpoint);
  ServiceReply reply = std::move(queue.front());
  queue.pop_front();
  return reply;
}

// Called with mutex_ already held by Next; locking it again here would deadlock. A set default is
// returned as a copy, so it serves any number of calls.
ServiceReply ScriptedBackend::DefaultFor(ServiceEndpoint endpoint) {
  if (hasDefault_[IndexOf(endpoint)]) return defaults_[IndexOf(endpoint)];
  switch (endpoint) {
    case ServiceEndpoint::kToken:
      // The first token is "scripted-token-1"; queued replies and a set default do not advance the
      // number.
      return MakeTokenReply("scripted-token-" + std::to_string(++tokensIssued_), 2592000);
    case ServiceEndpoint::kSynthesis:
      return MakeAudioReply(DefaultAudio());
    case ServiceEndpoint::kRecognition:
      return MakeRecognitionResult("scripted");
  }
  return ServiceReply();
}

}  // namespace vl
