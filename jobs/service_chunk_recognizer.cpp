#include "jobs/service_chunk_recognizer.h"

#include "cloud/recognition_reply.h"
#include "cloud/segment_synthesizer.h"
#include "cloud/shared_client.h"

namespace vl {
namespace {

constexpr int kRetryWaitMs = 1000;
constexpr int kTransportAttempts = 2;  // after the first failed one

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

const char kNetworkError[] = "the speech service could not be reached or kept failing; try again later";

}  // namespace

TipText PoorAudioNotice() { return Notice("当前音频文件质量过差，", "请上传清晰的音频。"); }
TipText NotConvertibleNotice() { return Notice("当前音频文件无法转换，", "请联系客服，谢谢。"); }

ServiceChunkRecognizer::ServiceChunkRecognizer(std::string devPid, std::string language, IPrompter* prompter,
                                               Sleeper sleeper, bool pauseFirst)
    : devPid_(std::move(devPid)),
      language_(std::move(language)),
      prompter_(prompter),
      sleeper_(std::move(sleeper)),
      pauseFirst_(pauseFirst) {}

ChunkText ServiceChunkRecognizer::GiveUp(const TipText& notice, const std::string& error) {
  if (prompter_) prompter_->ShowTip(notice);
  ChunkText out;
  out.error = error;
  return out;
}

ChunkText ServiceChunkRecognizer::Recognize(const std::vector<unsigned char>& pcm) {
  const ParamMap options = {{"dev_pid", devPid_}, {"lan", language_}};
  auto send = [&](std::string* text) {
    std::shared_ptr<SpeechClient> client = GetSharedSpeechClient();
    if (!client) return RecognitionOutcome::kTransportFailure;
    Json::Value reply = client->Recognize(pcm.data(), static_cast<int>(pcm.size()), "pcm", 16000, options);
    return ClassifyRecognitionReply(reply, text);
  };

  ChunkText out;
  if (pauseFirst_) sleeper_(kRetryWaitMs);
  RecognitionOutcome first = send(&out.text);
  switch (first) {
    case RecognitionOutcome::kRecognized:
      out.ok = true;
      return out;
    case RecognitionOutcome::kTransportFailure:
      for (int i = 0; i < kTransportAttempts; ++i) {
        sleeper_(kRetryWaitMs);
        if (send(&out.text) == RecognitionOutcome::kRecognized) {
          out.ok = true;
          return out;
        }
      }
      return GiveUp(NetworkNotice(), kNetworkError);
    case RecognitionOutcome::kRenewAndRetry:
      RenewSpeechClient();
      [[fallthrough]];
    case RecognitionOutcome::kWaitAndRetry:
      sleeper_(kRetryWaitMs);
      if (send(&out.text) == RecognitionOutcome::kRecognized) {
        out.ok = true;
        return out;
      }
      return GiveUp(NetworkNotice(), kNetworkError);
    case RecognitionOutcome::kPoorAudio:
      return GiveUp(PoorAudioNotice(), "the recording's audio is too poor to be recognised");
    case RecognitionOutcome::kRefused:
      break;
  }
  return GiveUp(NotConvertibleNotice(), "the speech service could not convert this recording");
}

}  // namespace vl
