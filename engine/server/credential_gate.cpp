/*
 * Guards an inner backend: Token checks the client's credentials and records the token that inner
 * returns, and the other two calls go through only with a recorded token. The set answers lookups
 * and the queue remembers age; both change together under the mutex, which is not held while inner
 * runs.
 */
#include "engine/server/credential_gate.h"

#include "engine/server/json_document.h"
#include "engine/server/service_replies.h"
#include "engine/server/url_form.h"

namespace vl {

namespace {

// Tokens kept at most; beyond it the oldest is forgotten (its client then
// fetches a new one).
constexpr size_t kMaxIssued = 4096;

}  // namespace

// Differences are gathered with OR over the shorter length and the loop has no early exit. Unequal
// lengths fail even when one string is a prefix of the other.
bool SameSecret(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

CredentialGate::CredentialGate(std::shared_ptr<ISpeechBackend> inner, AcceptedCredentials accepted)
    : inner_(std::move(inner)), accepted_(std::move(accepted)) {}

ServiceReply CredentialGate::Token(const ServiceRequest& req) {
  const bool idOk = SameSecret(FormField(req.params, "client_id"), accepted_.apiKey);
  const bool secretOk = SameSecret(FormField(req.params, "client_secret"), accepted_.secretKey);
  // Without the complete() test, empty configured credentials would match empty fields.
  if (!accepted_.complete() || !idOk || !secretOk) {
    return MakeTokenError(401, "invalid_client", "Client authentication failed");
  }
  ServiceReply reply = inner_->Token(req);
  Json::Value doc;
  // Replies without a string token pass through unrecorded.
  if (reply.status != 200 || !ParseJsonObject(reply.body, doc) || !doc["access_token"].isString()) return reply;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string token = doc["access_token"].asString();
  // A repeated token must not be queued twice, or evicting its first copy would revoke it while
  // the second is still queued.
  if (!issued_.insert(token).second) return reply;
  order_.push_back(token);
  if (order_.size() > kMaxIssued) {
    issued_.erase(order_.front());
    order_.pop_front();
  }
  return reply;
}

bool CredentialGate::Issued(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !token.empty() && issued_.count(token) > 0;
}

ServiceReply CredentialGate::Synthesize(const ServiceRequest& req) {
  if (!Issued(FormField(req.params, "tok"))) {
    return MakeSynthesisError(502, "access token invalid or no longer valid");
  }
  return inner_->Synthesize(req);
}

ServiceReply CredentialGate::Recognize(const ServiceRequest& req) {
  if (!Issued(FormField(req.params, "token"))) return MakeRecognitionError(3302, "authentication failed");
  return inner_->Recognize(req);
}

}  // namespace vl
