/*
 * Synthesizes one text segment into a file, with at most one retry. SynthesizeSegment loops over
 * Attempt, which makes one request and names the next step; the loop decides on waiting, renewal
 * and retry. Attempt leaves its reason in lastError_ and failure_, so a final failure reports the
 * last attempt, and GiveUp turns failure_ into a notice.
 */
#include "cloud/segment_synthesizer.h"

#include <cstring>
#include <fstream>

#include "cloud/json_fields.h"
#include "cloud/speech_client.h"
#include "cloud/transport_reason.h"

namespace vl {

namespace {

constexpr int kRetryWaitMs = 1000;

// Creates or truncates the segment file; the audio, if any, follows.
bool WriteSegmentFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

SegmentSynthesizer::SegmentSynthesizer(IPrompter* prompter, Sleeper sleeper, ISpeechClients* clients)
    : prompter_(prompter),
      sleeper_(sleeper ? std::move(sleeper) : Sleeper(SleepMilliseconds)),
      clients_(clients) {}

bool SegmentSynthesizer::SynthesizeSegment(const std::string& text, const std::string& mp3Path) {
  const std::string cut = text.substr(0, std::strlen(text.c_str()));
  lastError_.clear();
  serviceMessage_.clear();
  lastErrorIsLocal_ = false;
  // At most two attempts: the first failure of a curable kind earns one retry.
  for (;;) {
    const Next next = Attempt(cut, mp3Path);
    if (next == Next::kDone) return true;
    if (next == Next::kStopped) {
      retryCounter_ = 0;
      lastError_ = "stopped";
      return false;
    }
    if (next == Next::kLocalFailure) {
      retryCounter_ = 0;
      lastErrorIsLocal_ = true;
      lastError_ = "the temporary folder is full or not writable";
      return false;
    }
    if (next == Next::kGiveUp) return GiveUp();
    // Two err_no 500 replies run like this: the counter goes from 0 to 1, the wait passes, the
    // second attempt fails, the counter is above 0, give up.
    if (retryCounter_ > 0) return GiveUp();
    ++retryCounter_;
    // Attempt calls Get on each run, so the retry can pick up a renewed client.
    if (next == Next::kRenewAndRetry && clients_) clients_->Renew();
    if (!SleepUnlessCancelled(sleeper_, kRetryWaitMs, cancel_)) {
      retryCounter_ = 0;
      lastError_ = "stopped";
      return false;
    }
  }
}

SegmentSynthesizer::Next SegmentSynthesizer::Attempt(const std::string& text,
                                                     const std::string& mp3Path) {
  // Emptying the file first keeps audio of an earlier run from surviving a failed attempt, and
  // finds an unwritable folder before any request is made.
  if (!WriteSegmentFile(mp3Path, "")) return Next::kLocalFailure;
  std::shared_ptr<SpeechClient> client = clients_ ? clients_->Get() : nullptr;
  lastError_ = "no speech service is set up";
  failure_ = ServiceFailure::kUnreachable;
  if (!client) return Next::kGiveUp;
  // From here on kServiceError is the default; only refused keys and transport codes change it.
  failure_ = ServiceFailure::kServiceError;
  ParamMap options = replyFields_;
  // Set after the copy, so the voice wins over a reply field of the same name.
  options["per"] = voice_.per;
  options["spd"] = voice_.spd;
  options["pit"] = voice_.pit;
  options["vol"] = voice_.vol;
  std::string audio;
  const Json::Value result = client->Synthesize(text, options, audio, cancel_);
  // Audio is the only sign of success and comes before the cancel check: a segment that has
  // arrived is kept despite a late stop.
  if (!audio.empty()) {
    if (!WriteSegmentFile(mp3Path, audio)) return Next::kLocalFailure;
    lastError_.clear();
    retryCounter_ = 0;
    return Next::kDone;
  }
  // Must precede the error checks: a stopped transfer also comes back as a libcurl code and would
  // be reported as a network failure.
  if (Cancelled(cancel_)) return Next::kStopped;
  if (result.isMember("token_error")) {
    if (StringMemberText(result, "token_error") != "invalid_client") {
      lastError_ = "the speech service gave no access token";
      return Next::kRenewAndRetry;
    }
    lastError_ = kCredentialsRefused;
    failure_ = ServiceFailure::kKeysRefused;
    return Next::kGiveUp;
  }
  const std::string errNo = NumberMemberText(result, "err_no");
  if (!errNo.empty()) {
    // The service's own words say what no number does.
    serviceMessage_ = ServiceMessage(result);
    lastError_ = errNo == "502" ? "the speech service did not accept the access token"
                                : "the speech service refused the text (error " + errNo + ")" +
                                      (serviceMessage_.empty() ? "" : ": " + serviceMessage_);
    if (errNo == "500" || errNo == "503") return Next::kRetry;
    if (errNo == "502") return Next::kRenewAndRetry;
    return Next::kGiveUp;
  }
  const std::string code = IntegerMemberText(result, "curl_error_code");
  // Synthesize sets 0 when the transfer itself worked, so 0 falls through to the not-audio reason
  // below.
  if (!code.empty() && code != "0") {
    lastError_ = TransportFailureReason(std::stoi(code));
    failure_ = TransportFailureKind(std::stoi(code));
    // 28 is CURLE_OPERATION_TIMEDOUT, the one transport failure that earns a retry.
    return code == "28" ? Next::kRetry : Next::kGiveUp;
  }
  const std::string status = IntegerMemberText(result, "http_status");
  lastError_ = "the speech service's reply was not audio" + (status.empty() ? "" : " (HTTP " + status + ")");
  return Next::kGiveUp;
}

bool SegmentSynthesizer::GiveUp() {
  // Reset on every give-up, so the next segment gets its own retry.
  retryCounter_ = 0;
  if (prompter_) prompter_->ShowTip(ServiceFailureNotice(failure_));
  return false;
}

}  // namespace vl
