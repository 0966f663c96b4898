#pragma once
// A speech backend that answers each synthesis and recognition request
// either correctly or with one fault, chosen from (seed, item, attempt) so a
// seed replays the same faults whatever order the requests arrive in.
// Correct answers name their item: the audio of a known length for a text
// "itemNNN...", the text "heard N bytes" for N bytes of speech.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/speech_backend.h"

namespace vltest {

enum class Fault {
  kNone,
  kErrNo,         // a documented err_no of the endpoint
  kGarbageJson,   // a reply that is no usable JSON
  kResetMidBody,  // half the announced body, then the connection drops
  kTimeout,       // the reply comes after the client's time-out
  kHugeBody,      // a body past 64 MiB
  kSlowDrip,      // the body at 1 byte/s
  kCount
};
const char* FaultName(Fault f);

class FaultBackend : public vl::ISpeechBackend {
 public:
  // mp3: the correct synthesis reply; delayMs: the delay of a time-out
  // fault (longer than the client waits); faultPercent: share of faulty
  // replies.
  FaultBackend(unsigned long long seed, std::string mp3, int delayMs, int faultPercent);

  vl::ServiceReply Token(const vl::ServiceRequest& req) override;
  vl::ServiceReply Synthesize(const vl::ServiceRequest& req) override;
  vl::ServiceReply Recognize(const vl::ServiceRequest& req) override;

  // Faults handed out, per kind; requests answered so far.
  std::map<Fault, int> FaultCounts() const;
  int requests() const { return requests_; }
  // The faults one item received ("s17" for synthesis item 17, "r<bytes>"
  // for a recording of that many PCM bytes).
  std::vector<Fault> FaultsOf(const std::string& key) const;

 private:
  Fault Choose(const std::string& key, int* pick);
  vl::ServiceReply Faulty(Fault fault, int pick, bool synthesis, vl::ServiceReply good) const;

  unsigned long long seed_;
  std::string mp3_;
  int delayMs_;
  int faultPercent_;
  mutable std::mutex mutex_;
  std::map<std::string, int> attempts_;
  std::map<std::string, std::vector<Fault>> faults_;
  std::atomic<int> requests_{0};
};

// The text of synthesis item n, and the item a request's text names (-1: none).
std::string ItemText(int n);
int ItemOfText(const std::string& tex);
std::string HeardText(size_t pcmBytes);

}  // namespace vltest
