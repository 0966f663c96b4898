#include "jobs/service_chunk_recognizer.h"

#include "cloud/json_fields.h"
#include "cloud/recognition_reply.h"
#include "cloud/segment_synthesizer.h"
#include "cloud/transport_reason.h"

namespace vl {
namespace {

constexpr int kRetryWaitMs = 1000;
// Waits before the further attempts after a transport failure.
constexpr int kTransportBackoffMs[] = {1000, 4000, 15000};

TipText Notice(const char* line1, const char* line2) {
  TipText tip;
  tip.title = "提示";
  tip.line1 = line1;
  tip.line2 = line2;
  tip.okText = "确定";
  tip.cancelText = "确定";
  tip.mode = 1;
  return tip;
}

const char kServiceKeptFailing[] = "the speech service kept failing; try again later";

std::string TransportReason(const Json::Value& reply) {
  const std::string code = TransportCodeText(reply);
  return code.empty() ? kServiceKeptFailing : TransportFailureReason(std::stoi(code)) + "; try again later";
}

}  // namespace

TipText PoorAudioNotice() { return Notice("当前音频文件质量过差，", "请上传清晰的音频。"); }
TipText NotConvertibleNotice() { return Notice("当前音频文件无法转换，", "请联系客服，谢谢。"); }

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

ChunkText ServiceChunkRecognizer::Stopped() {
  ChunkText out;
  out.error = "stopped";
  return out;
}

ChunkText ServiceChunkRecognizer::GiveUp(const TipText& notice, const std::string& error) {
  if (prompter_) prompter_->ShowTip(notice);
  ChunkText out;
  out.error = error;
  return out;
}

ChunkText ServiceChunkRecognizer::Recognize(const std::vector<unsigned char>& pcm) {
  const ParamMap options = {{"dev_pid", devPid_}, {"lan", language_}};
  Json::Value reply;
  ChunkText out;
  auto send = [&] {
    std::shared_ptr<SpeechClient> client = clients_ ? clients_->Get() : nullptr;
    if (!client) {
      reply = Json::Value(Json::objectValue);
      reply["curl_error_code"] = 7;
      return RecognitionOutcome::kTransportFailure;
    }
    reply = client->Recognize(pcm.data(), static_cast<int>(pcm.size()), "pcm", 16000, options, cancel_);
    return ClassifyRecognitionReply(reply, &out.text);
  };
  auto wait = [&](int ms) { return SleepUnlessCancelled(sleeper_, ms, cancel_); };

  if (pauseFirst_ && !wait(kRetryWaitMs)) return Stopped();
  RecognitionOutcome outcome = send();
  if (Cancelled(cancel_) && outcome != RecognitionOutcome::kRecognized) return Stopped();
  switch (outcome) {
    case RecognitionOutcome::kRecognized:
      out.ok = true;
      return out;
    case RecognitionOutcome::kTransportFailure:
      for (int backoff : kTransportBackoffMs) {
        if (!wait(backoff)) return Stopped();
        outcome = send();
        if (outcome == RecognitionOutcome::kRecognized) {
          out.ok = true;
          return out;
        }
        if (Cancelled(cancel_)) return Stopped();
        if (outcome != RecognitionOutcome::kTransportFailure) break;
      }
      if (outcome == RecognitionOutcome::kCredentialsRefused) return GiveUp(NetworkNotice(), kCredentialsRefused);
      return GiveUp(NetworkNotice(), TransportReason(reply));
    case RecognitionOutcome::kCredentialsRefused:
      return GiveUp(NetworkNotice(), kCredentialsRefused);
    case RecognitionOutcome::kRenewAndRetry:
      if (clients_) clients_->Renew();
      [[fallthrough]];
    case RecognitionOutcome::kWaitAndRetry:
      if (!wait(kRetryWaitMs)) return Stopped();
      outcome = send();
      if (outcome == RecognitionOutcome::kRecognized) {
        out.ok = true;
        return out;
      }
      if (Cancelled(cancel_)) return Stopped();
      if (outcome == RecognitionOutcome::kCredentialsRefused) return GiveUp(NetworkNotice(), kCredentialsRefused);
      return GiveUp(NetworkNotice(), outcome == RecognitionOutcome::kTransportFailure ? TransportReason(reply)
                                                                                       : kServiceKeptFailing);
    case RecognitionOutcome::kPoorAudio:
      return GiveUp(PoorAudioNotice(), "the recording's audio is too poor to be recognised");
    case RecognitionOutcome::kRefused:
      break;
  }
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
