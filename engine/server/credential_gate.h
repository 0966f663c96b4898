#pragma once
// A backend in front of another that hands out tokens only for one pair of
// credentials, and takes synthesis and recognition requests only with a
// token it handed out. A service reachable from other machines uses it, so
// nobody on the network gets a token (or audio) with made-up credentials.
#include <cstddef>
#include <memory>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "engine/server/speech_backend.h"

namespace vl {

struct AcceptedCredentials {
  std::string apiKey;     // client_id
  std::string secretKey;  // client_secret
  bool complete() const { return !apiKey.empty() && !secretKey.empty(); }
};

class CredentialGate : public ISpeechBackend {
 public:
  CredentialGate(std::shared_ptr<ISpeechBackend> inner, AcceptedCredentials accepted);

  // Other credentials: 401 {"error":"invalid_client"}; nothing reaches inner.
  ServiceReply Token(const ServiceRequest& req) override;
  // A token not handed out here: the service's "token invalid" errors.
  ServiceReply Synthesize(const ServiceRequest& req) override;
  ServiceReply Recognize(const ServiceRequest& req) override;

 private:
  bool Issued(const std::string& token) const;

  std::shared_ptr<ISpeechBackend> inner_;
  AcceptedCredentials accepted_;
  mutable std::mutex mutex_;
  std::set<std::string> issued_;
  std::deque<std::string> order_;  // oldest first
};

// Equal in content, in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace vl
