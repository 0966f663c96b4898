/*
 * Answers speech requests from memory, either with a correct reply or with one seeded fault.
 * Synthesize and Recognize each derive a key from the request, let Choose count the attempt and
 * draw the fault, then have Faulty turn the prepared good reply into what is sent. Attempt counts
 * and fault history share one mutex, so a test can read the tallies while requests are still being
 * answered.
 */
#include "tests/cli/fault_backend.h"

#include <cstdio>

#include "engine/server/service_replies.h"

namespace vltest {
namespace {

unsigned long long Mix(unsigned long long x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

unsigned long long Fnv(const std::string& s) {
  unsigned long long h = 1469598103934665603ull;
  // Reading bytes as unsigned char keeps those above 0x7F from being sign-extended before the xor.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

const int kSynthesisErrors[] = {500, 501, 502, 503};
const int kRecognitionErrors[] = {3300, 3301, 3302, 3303, 3304, 3305, 3307, 3308, 3310, 3311, 3312};

// The order matters: Faulty copies entry 7 by length, because its embedded NULs would end a C
// string after 8 bytes.
const char* const kGarbage[] = {
    "{\"err_no\":3303,\"result\":[",  // cut inside
    "null",
    "[]",
    "{\"err_no\":\"abc\"}",
    "{\"err_no\":0,\"result\":\"not an array\"}",
    "{\"err_no\":0,\"result\":[42]}",
    "{\"err_no\":0}",
    "\x89PNG\r\n\x1a\n\x00\x00garbage",
    "<html><body>502 Bad Gateway</body></html>",
};

}  // namespace

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kNone: return "none";
    case Fault::kErrNo: return "err_no";
    case Fault::kGarbageJson: return "garbage JSON";
    case Fault::kResetMidBody: return "reset mid-body";
    case Fault::kTimeout: return "time-out";
    case Fault::kHugeBody: return "64 MiB body";
    case Fault::kSlowDrip: return "slow drip (1 byte/s)";
    case Fault::kCount: break;
  }
  return "?";
}

std::string ItemText(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "item%03dx", n);
  return std::string("Say ") + name + " now.";
}

// In "Say item017x now." the name starts at 4 and the digits sit at 8 to 10, which gives 17. Text
// that ends too early, or has a non-digit there, gives -1.
int ItemOfText(const std::string& tex) {
  const size_t at = tex.find("item");
  if (at == std::string::npos || at + 7 > tex.size()) return -1;
  int n = 0;
  for (size_t i = at + 4; i < at + 7; ++i) {
    if (tex[i] < '0' || tex[i] > '9') return -1;
    n = n * 10 + (tex[i] - '0');
  }
  return n;
}

std::string HeardText(size_t pcmBytes) { return "heard " + std::to_string(pcmBytes) + " bytes"; }

FaultBackend::FaultBackend(unsigned long long seed, std::string mp3, int delayMs, int faultPercent)
    : seed_(seed), mp3_(std::move(mp3)), delayMs_(delayMs), faultPercent_(faultPercent) {}

vl::ServiceReply FaultBackend::Token(const vl::ServiceRequest&) {
  // Tokens bypass Choose, so they are never faulted and do not count in requests().
  return vl::MakeTokenReply("fault-token", 2592000);
}

Fault FaultBackend::Choose(const std::string& key, int* pick) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_;
  const int attempt = ++attempts_[key];
  // h settles the whole draw: h % 100 whether to fault, h >> 8 which kind, and bits 32 to 62 the
  // variant, masked so that pick is never negative when used as an index.
  const unsigned long long h = Mix(seed_ ^ Mix(Fnv(key) + static_cast<unsigned long long>(attempt)));
  *pick = static_cast<int>((h >> 32) & 0x7FFFFFFF);
  Fault fault = Fault::kNone;
  // A third attempt is always answered well: a recording's fourth try waits
  // 15 s, which would make the batch long without showing anything new.
  if (attempt <= 2 && static_cast<int>(h % 100) < faultPercent_) {
    // With kCount at 7 this yields 1 to 6, never kNone: a remainder of 3 becomes 4, kTimeout.
    fault = static_cast<Fault>(1 + (h >> 8) % (static_cast<int>(Fault::kCount) - 1));
  }
  // kNone is recorded too, so a key's list holds one entry per attempt.
  faults_[key].push_back(fault);
  return fault;
}

vl::ServiceReply FaultBackend::Faulty(Fault fault, int pick, bool synthesis, vl::ServiceReply good) const {
  vl::ServiceReply r;
  switch (fault) {
    case Fault::kNone:
      return good;
    case Fault::kErrNo:
      // The divisors 4 here and 11 below are the lengths of the two error arrays and must change
      // with them.
      if (synthesis) return vl::MakeSynthesisError(kSynthesisErrors[pick % 4], "scripted error");
      return vl::MakeRecognitionError(kRecognitionErrors[pick % 11], "scripted error");
    case Fault::kGarbageJson: {
      const size_t n = sizeof kGarbage / sizeof kGarbage[0];
      const char* text = kGarbage[pick % n];
      r.body = pick % n == 7 ? std::string(text, 18) : std::string(text);
      r.contentType = "application/json";
      return r;
    }
    case Fault::kResetMidBody:
      good.closeMidReply = true;
      return good;
    case Fault::kTimeout:
      good.delayMs = delayMs_;
      return good;
    case Fault::kHugeBody:
      r.contentType = synthesis ? "audio/mp3" : "application/json";
      r.body.assign((size_t{64} << 20) + 4096, synthesis ? '\xFF' : ' ');
      // Spaces are legal JSON whitespace, so a parser meets the value 0 only after going through
      // the whole body.
      if (!synthesis) r.body.back() = '0';
      return r;
    case Fault::kSlowDrip:
      good.dripBytesPerSecond = 1;
      return good;
    case Fault::kCount:
      break;
  }
  return good;
}

vl::ServiceReply FaultBackend::Synthesize(const vl::ServiceRequest& req) {
  auto tex = req.params.find("tex");
  const int item = tex == req.params.end() ? -1 : ItemOfText(tex->second);
  int pick = 0;
  // Texts that name no item all share the key "s-1", and with it one attempt count.
  const Fault fault = Choose("s" + std::to_string(item), &pick);
  return Faulty(fault, pick, true, vl::MakeAudioReply(mp3_));
}

vl::ServiceReply FaultBackend::Recognize(const vl::ServiceRequest& req) {
  int pick = 0;
  // Recordings of equal size share a key, so a test that wants separate histories must give each
  // its own length.
  const Fault fault = Choose("r" + std::to_string(req.speech.size()), &pick);
  return Faulty(fault, pick, false, vl::MakeRecognitionResult(HeardText(req.speech.size())));
}

std::map<Fault, int> FaultBackend::FaultCounts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<Fault, int> counts;
  for (const auto& entry : faults_) {
    for (Fault f : entry.second) {
      if (f != Fault::kNone) counts[f]++;
    }
  }
  return counts;
}

std::vector<Fault> FaultBackend::FaultsOf(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(key);
  return it == faults_.end() ? std::vector<Fault>() : it->second;
}

}  // namespace vltest
