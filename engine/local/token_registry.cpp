/*
 * Issues random tokens and remembers when each expires. Issue adds a token to both the expiry_
 * map, which IsValid searches, and the order_ queue, which gives the order of removal. The two
 * must change together under mutex_. Expired tokens are removed only when another is issued, so
 * IsValid compares the time itself.
 */
#include "engine/local/token_registry.h"

#include <sys/random.h>

#include <chrono>
#include <cstdio>

namespace vl {
namespace {

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool RandomHex(size_t bytes, std::string* hex) {
  unsigned char buf[64];
  if (bytes > sizeof buf) return false;
  size_t got = 0;
  while (got < bytes) {
    // getrandom may return fewer bytes than asked, so the loop continues after those already
    // received.
    ssize_t n = getrandom(buf + got, bytes - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  for (size_t i = 0; i < bytes; ++i) {
    hex->push_back(kDigits[buf[i] >> 4]);
    hex->push_back(kDigits[buf[i] & 15]);
  }
  return true;
}

}  // namespace

TokenRegistry::TokenRegistry(int64_t lifetimeSeconds, Clock clock, size_t maxTokens)
    : lifetime_(lifetimeSeconds), clock_(clock ? std::move(clock) : Clock(SystemNow)),
      max_(maxTokens ? maxTokens : 1) {}

std::string TokenRegistry::Issue() {
  std::string secret;
  if (!RandomHex(16, &secret)) return std::string();
  int64_t now = clock_();
  // The service's shape: version, secret part, lifetime, issue time, origin.
  std::string token = "24." + secret + "." + std::to_string(lifetime_) + "." +
                      std::to_string(now) + ".local";
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs before the insertion, so that the new token fits within max_ and cannot be the one
  // dropped.
  DropExpiredOrOldest(now);
  expiry_[token] = now + lifetime_;
  order_.push_back(token);
  return token;
}

bool TokenRegistry::IsValid(const std::string& token) const {
  if (token.empty()) return false;
  int64_t now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = expiry_.find(token);
  // The expiry second itself is too late: issued at 1000 with a lifetime of 60, a token is valid
  // through 1059.
  return it != expiry_.end() && now < it->second;
}

// The caller must hold mutex_.
void TokenRegistry::DropExpiredOrOldest(int64_t now) {
  // Tokens are issued in time order, so the expired ones are at the front;
  // past the cap the oldest goes too, keeping memory bounded.
  while (!order_.empty()) {
    auto it = expiry_.find(order_.front());
    bool expired = it == expiry_.end() || it->second <= now;
    // Stops only below max_, which leaves a place for the token about to be added.
    if (!expired && order_.size() < max_) break;
    if (it != expiry_.end()) expiry_.erase(it);
    order_.pop_front();
  }
}

}  // namespace vl
