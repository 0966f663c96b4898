#pragma once
// One text segment to one MP3 file through the speech client, with one retry
// after the failures a retry can cure and, on give-up, the notice that says
// what failed (the keys, the network or the service).
// The dispatcher owns one of these; it runs on one worker thread at a time.
#include <string>

#include "cloud/cancel_check.h"
#include "cloud/client_source.h"
#include "cloud/http_text.h"
#include "cloud/service_notice.h"
#include "cloud/sleeper.h"
#include "model/prompter.h"

namespace vl {

struct SynthesisVoice {
  std::string per = "0";  // 0 standard female, 1 standard male, 3 emotional male, 4 emotional female
  std::string spd = "5";
  std::string pit = "5";
  std::string vol = "5";
};

class SegmentSynthesizer {
 public:
  // prompter may be null (nothing shown); sleeper defaults to a real wait;
  // clients null = no service (each segment fails, "no speech service is
  // set up").
  explicit SegmentSynthesizer(IPrompter* prompter, Sleeper sleeper = SleepMilliseconds,
                              ISpeechClients* clients = nullptr);

  void SetVoice(const SynthesisVoice& voice) { voice_ = voice; }
  // Fields sent with each request that choose the reply's audio ("aue" and
  // the like); none asks for the service's Mp3.
  void SetReplyFields(ParamMap fields) { replyFields_ = std::move(fields); }
  // A stop: the transfer in progress and any wait end early, without a notice.
  void SetCancel(CancelCheck cancel) { cancel_ = std::move(cancel); }

  // True when the audio of text (cut at its first zero byte) has been
  // written to mp3Path. On failure the file exists and is empty.
  //   audio                          -> true
  //   err_no 500/503, timeout 28     -> wait 1 s, retry once
  //   err_no 502 (token rejected), no token -> renew the client, wait 1 s, retry once
  //   credentials refused            -> the keys notice, false (nothing was posted)
  //   stopped                        -> false, no notice
  //   segment file not writable      -> false, no notice (not the network)
  //   no connection, time-out, a cut -> the network notice, false
  //   anything else, or a failed retry -> the service notice, false
  // err_no is read as a number or a decimal string.
  bool SynthesizeSegment(const std::string& text, const std::string& mp3Path);

  // Why the last SynthesizeSegment returned false, in plain words.
  const std::string& lastError() const { return lastError_; }
  // The service's own words for that failure, printable and bounded;
  // empty when it gave none. The local engine says there what went wrong
  // on this machine.
  const std::string& serviceMessage() const { return serviceMessage_; }
  // True when that was the segment file, not the service: a full or
  // unwritable temporary folder.
  bool lastErrorIsLocal() const { return lastErrorIsLocal_; }

  // 0 between segments: every success and every give-up reset it.
  int retryCounter() const { return retryCounter_; }

 private:
  enum class Next { kDone, kRetry, kRenewAndRetry, kGiveUp, kStopped, kLocalFailure };
  Next Attempt(const std::string& text, const std::string& mp3Path);
  bool GiveUp();

  IPrompter* prompter_;
  Sleeper sleeper_;
  ISpeechClients* clients_;
  SynthesisVoice voice_;
  ParamMap replyFields_;
  CancelCheck cancel_;
  std::string lastError_;
  ServiceFailure failure_ = ServiceFailure::kServiceError;  // what the give-up notice says
  std::string serviceMessage_;
  bool lastErrorIsLocal_ = false;
  int retryCounter_ = 0;
};

}  // namespace vl
