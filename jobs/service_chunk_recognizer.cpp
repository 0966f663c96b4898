/*
 * Sends a chunk to the speech service and turns the reply into text, a stop or an error in plain
 * words. Recognize makes a first attempt and picks the next step from its outcome: more attempts
 * after a wait, or an end through KeptFailing, GiveUp or Refused. Attempt does the waiting,
 * sending and classifying for them, and passes the reply back so that the closing error is built
 * from the last answer received.
 */
#include "jobs/service_chunk_recognizer.h"

#include "cloud/json_fields.h"
#include "cloud/recognition_reply.h"
#include "cloud/service_notice.h"
#include "cloud/speech_client.h"
#include "cloud/transport_reason.h"
#include "model/stopped_chunk.h"

namespace vl {
namespace {

// Also the pause before the first request when pauseFirst_ is set.
constexpr int kRetryWaitMs = 1000;
// Waits before the further attempts after a transport failure.
constexpr int kTransportBackoffMs[] = {1000, 4000, 15000};

const char kServiceKeptFailing[] = "the speech service kept failing; try again later";

std::string TransportReason(const Json::Value& reply) {
  const std::string code = TransportCodeText(reply);
  return code.empty() ? kServiceKeptFailing : TransportFailureReason(std::stoi(code)) + "; try again later";
}

// The notice for the same failure: the network's, or the service's own.
TipText TransportNotice(const Json::Value& reply) {
  const std::string code = TransportCodeText(reply);
  return ServiceFailureNotice(code.empty() ? ServiceFailure::kServiceError : TransportFailureKind(std::stoi(code)));
}

}  // namespace

// Tells the user that the audio quality is too poor and asks for a clear recording.
TipText PoorAudioNotice() { return OneButtonNotice("当前音频文件质量过差，", "请上传清晰的音频。"); }
// Tells the user that the file cannot be converted and to contact customer service.
TipText NotConvertibleNotice() { return OneButtonNotice("当前音频文件无法转换，", "请联系客服，谢谢。"); }

ServiceChunkRecognizer::ServiceChunkRecognizer(std::string devPid, std::string language, IPrompter* prompter,
                                               Sleeper sleeper, bool pauseFirst, CancelCheck cancel,
                                               ISpeechClients* clients)
    : devPid_(std::move(devPid)),
      language_(std::move(language)),
      prompter_(prompter),
      sleeper_(std::move(sleeper)),
      pauseFirst_(pauseFirst),
      cancel_(std::move(cancel)),
      clients_(clients) {}

// Without a prompter no notice appears, but the caller still gets the reason.
ChunkText ServiceChunkRecognizer::GiveUp(const TipText& notice, const std::string& error) {
  if (prompter_) prompter_->ShowTip(notice);
  ChunkText out;
  out.error = error;
  return out;
}

std::optional<ChunkText> ServiceChunkRecognizer::Attempt(const std::vector<unsigned char>& pcm, int waitMs,
                                                         Json::Value* reply, RecognitionOutcome* outcome) {
  if (!SleepUnlessCancelled(sleeper_, waitMs, cancel_)) return StoppedChunk();
  // Fetched anew for each attempt, so that a retry after Renew does not go on with a client held
  // from before. The shared_ptr keeps the client alive during the transfer.
  std::shared_ptr<SpeechClient> client = clients_ ? clients_->Get() : nullptr;
  ChunkText out;
  if (client) {
    const ParamMap options = {{"dev_pid", devPid_}, {"lan", language_}};
    *reply = client->Recognize(pcm.data(), static_cast<int>(pcm.size()), "pcm", 16000, options, cancel_);
    *outcome = ClassifyRecognitionReply(*reply, &out.text);
  } else {
    *reply = Json::Value(Json::objectValue);
    (*reply)["curl_error_code"] = 7;  // as if the service could not be reached
    *outcome = RecognitionOutcome::kTransportFailure;
  }
  // Text that arrived is kept even when the stop came meanwhile.
  if (*outcome == RecognitionOutcome::kRecognized) {
    out.ok = true;
    return out;
  }
  // A transfer broken off by a stop can look like a network failure; checked here, it leads to
  // neither a retry nor a notice.
  if (Cancelled(cancel_)) return StoppedChunk();
  return std::nullopt;
}

// Judges the last attempt, which may have ended differently from the first: a network failure
// followed by refused credentials gives the keys notice.
ChunkText ServiceChunkRecognizer::KeptFailing(RecognitionOutcome outcome, const Json::Value& reply) {
  if (outcome == RecognitionOutcome::kCredentialsRefused)
    return GiveUp(ServiceFailureNotice(ServiceFailure::kKeysRefused), kCredentialsRefused);
  return GiveUp(TransportNotice(reply), TransportReason(reply));
}

ChunkText ServiceChunkRecognizer::Recognize(const std::vector<unsigned char>& pcm) {
  Json::Value reply;
  RecognitionOutcome outcome = RecognitionOutcome::kRefused;
  if (auto settled = Attempt(pcm, pauseFirst_ ? kRetryWaitMs : 0, &reply, &outcome)) return *settled;
  switch (outcome) {
    case RecognitionOutcome::kTransportFailure:
      // Up to four requests go out in all, with 1 + 4 + 15 = 20 s of waits between them.
      for (int backoff : kTransportBackoffMs) {
        if (auto settled = Attempt(pcm, backoff, &reply, &outcome)) return *settled;
        // Leaves the for loop, not the switch: any other kind of answer ends the backoff and goes
        // to KeptFailing.
        if (outcome != RecognitionOutcome::kTransportFailure) break;
      }
      return KeptFailing(outcome, reply);
    case RecognitionOutcome::kCredentialsRefused:
      return KeptFailing(outcome, reply);
    case RecognitionOutcome::kRenewAndRetry:
      if (clients_) clients_->Renew();
      [[fallthrough]];
    case RecognitionOutcome::kWaitAndRetry:
      // The single retry: any outcome but text or a stop is final here, even one that asks for
      // another wait or renewal.
      if (auto settled = Attempt(pcm, kRetryWaitMs, &reply, &outcome)) return *settled;
      return KeptFailing(outcome, reply);
    case RecognitionOutcome::kPoorAudio:
      return GiveUp(PoorAudioNotice(), "the recording's audio is too poor to be recognised");
    case RecognitionOutcome::kRecognized:  // settled by the attempt
    case RecognitionOutcome::kRefused:
      break;
  }
  return Refused(reply);
}

// pauseFirst_ has a second use here: false stands for the local engine, whose error is returned
// without GiveUp and so without a notice.
ChunkText ServiceChunkRecognizer::Refused(const Json::Value& reply) {
  const std::string refusal = ServiceMessage(reply);
  // The local engine says why it refuses (no model for the language) and
  // how to get one; no customer service stands behind it.
  if (!pauseFirst_) {
    ChunkText out;
    out.error = refusal.empty() ? "the local speech engine could not convert this recording" : refusal;
    return out;
  }
  return GiveUp(NotConvertibleNotice(), refusal.empty() ? "the speech service could not convert this recording"
                                                        : "the speech service could not convert this recording: " + refusal);
}

}  // namespace vl
