#pragma once
// The access tokens the local engine has issued, with their expiry times.
// Any credentials get a token (the engine runs on the user's own machine),
// but every synthesis and recognition request must carry one issued here.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vl {

class TokenRegistry {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970

  // lifetimeSeconds: what "expires_in" says; clock defaults to the system's.
  explicit TokenRegistry(int64_t lifetimeSeconds = 2592000, Clock clock = nullptr,
                         size_t maxTokens = 4096);

  // A fresh random token, valid for lifetime() seconds from now. Empty when
  // the system gives no randomness.
  std::string Issue();

  // True when token was issued here and has not expired.
  bool IsValid(const std::string& token) const;

  int64_t lifetime() const { return lifetime_; }

 private:
  void DropExpiredOrOldest(int64_t now);

  int64_t lifetime_;
  Clock clock_;
  size_t max_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, int64_t> expiry_;
  std::deque<std::string> order_;  // oldest first
};

}  // namespace vl
