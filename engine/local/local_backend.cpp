/*
 * Answers token, synthesis and recognition requests by joining the engine's parts and turning each
 * failure into the service's own error reply. Synthesis checks the token, reads the job, produces
 * samples and then encodes them, while jobs that want the voice's own rate leave that path early
 * and come back as WAV. Recognition loads the Whisper model on first use, reads the request with
 * the knowledge of whether Chinese is covered, and then decodes with Whisper if it loaded or with
 * a pocketsphinx decoder if not.
 */
#include "engine/local/local_backend.h"

#include <json/value.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/local/local_synthesizer.h"
#include "engine/local/mp3_encode.h"
#include "engine/local/pcm_bytes.h"
#include "engine/local/pcm_resample.h"
#include "engine/local/recognition_request.h"
#include "engine/local/recognizer_pool.h"
#include "engine/local/whisper/whisper_pool.h"
#include "engine/local/whisper_chunk_recognizer.h"
#include "engine/local/synthesis_request.h"
#include "engine/server/service_replies.h"
#include "engine/server/url_form.h"

namespace vl {
namespace {

// Writes the lowest byte first, as WAV headers need: 16000 (0x3E80) in 4 bytes becomes 80 3E 00
// 00.
void PutLe(std::string* s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string WavBytes(const std::vector<int16_t>& samples, int rate) {
  std::string data = PcmBytes(samples);
  std::string out = "RIFF";
  // This size leaves out the first 8 bytes of the file. One second at 16 kHz has 32000 data bytes,
  // so the field holds 32036 and the file is 32044 bytes long.
  PutLe(&out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  PutLe(&out, 16, 4);
  PutLe(&out, 1, 2);  // PCM
  PutLe(&out, 1, 2);  // mono
  PutLe(&out, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per sample frame and bits per sample. They must agree with each
  // other: mono 16-bit at 16000 Hz gives 32000, 2 and 16.
  PutLe(&out, static_cast<uint32_t>(rate * 2), 4);
  PutLe(&out, 2, 2);
  PutLe(&out, 16, 2);
  out += "data";
  PutLe(&out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

// The 16 kHz speech in the reply encoding the request asked for.
bool EncodeReply(const std::vector<int16_t>& pcm, AudioEncoding encoding, ServiceReply* reply) {
  switch (encoding) {
    case AudioEncoding::kMp3: {
      std::string mp3;
      if (!EncodeMp3Mono(pcm, kServiceSampleRate, kServiceMp3Kbps, &mp3)) return false;
      *reply = MakeAudioReply(std::move(mp3), "audio/mp3");
      return true;
    }
    case AudioEncoding::kPcm16k:
      *reply = MakeAudioReply(PcmBytes(pcm), "audio/basic;codec=pcm;rate=16000;channel=1");
      return true;
    case AudioEncoding::kPcm8k: {
      std::vector<int16_t> low;
      if (!ResampleMono16(pcm, kServiceSampleRate, 8000, &low)) return false;
      *reply = MakeAudioReply(PcmBytes(low), "audio/basic;codec=pcm;rate=8000;channel=1");
      return true;
    }
    case AudioEncoding::kWav:
      *reply = MakeAudioReply(WavBytes(pcm, kServiceSampleRate), "audio/wav");
      return true;
  }
  // Reached by an encoding value that has no case above; the caller turns it into an error reply.
  return false;
}

class LocalSpeechBackend : public ISpeechBackend {
 public:
  explicit LocalSpeechBackend(const LocalEngineOptions& options)
      : tokens_(options.tokenLifetime, options.clock),
        recognizers_(options.model, options.recognizers),
        voices_(options.voices),
        whisperThreads_(options.whisperThreads),
        whisperFolder_(options.whisperModel),
        whisperStates_(options.whisperStates) {}

  ServiceReply Token(const ServiceRequest& req) override {
    if (FormField(req.params, "grant_type") != "client_credentials")
      return MakeTokenError(400, "unsupported_grant_type",
                            "The authorization grant type is not supported");
    // Any client_id / client_secret, even empty ones: a fresh install with
    // no account must still get a token from its own machine.
    std::string token = tokens_.Issue();
    // An empty string from the registry means that no token could be made, so it must not be
    // handed out.
    if (token.empty()) return MakeTokenError(500, "server_error", "no randomness available");
    Json::Value v(Json::objectValue);
    v["access_token"] = token;
    v["expires_in"] = static_cast<Json::Int64>(tokens_.lifetime());
    v["scope"] = "audio_voice_assistant_get audio_tts_post brain_all_scope public";
    v["session_key"] = std::to_string(NextReplyId());
    return MakeJsonReply(200, v);
  }

  ServiceReply Synthesize(const ServiceRequest& req) override {
    // The token is checked before the rest of the request is read, so a request with a bad token
    // gets the token error whatever else is wrong with it.
    if (!tokens_.IsValid(FormField(req.params, "tok")))
      return MakeSynthesisError(502, "access token invalid or no longer valid");
    SynthesisJob job;
    int errNo = 0;
    std::string errMsg;
    if (!ReadSynthesisRequest(req, &job, &errNo, &errMsg)) return MakeSynthesisError(errNo, errMsg);
    std::vector<int16_t> pcm;
    std::string why;
    // This path makes its own samples and reply; pcm and the requested encoding play no part in
    // it.
    if (job.ownRate) return SynthesizeWavAtOwnRate(job);
    // An empty reason falls back to the general message, so the reply always says something.
    if (!SynthesizePcm16k(job.text, job.voice, &pcm, voices_.get(), &why))
      return MakeSynthesisError(503, why.empty() ? "synthesis backend error" : why);
    ServiceReply reply;
    if (!EncodeReply(pcm, job.encoding, &reply))
      return MakeSynthesisError(503, "synthesis backend error: encoding failed");
    return reply;
  }

  ServiceReply Recognize(const ServiceRequest& req) override {
    RecognitionJob job;
    int errNo = 0;
    std::string errMsg;
    auto tokenValid = [this](const std::string& t) { return tokens_.IsValid(t); };
    // Must come before the request is read: chinese_ gets its value here and decides whether the
    // reader accepts a Chinese request.
    LoadWhisper();
    if (!ReadRecognitionRequest(req.body, tokenValid, &job, &errNo, &errMsg, chinese_)) {
      // The load problem is added to this one message, where it explains why Chinese is missing;
      // other request errors have nothing to do with the model.
      if (!whisperProblem_.empty() && errMsg == kNoChineseModelMessage) errMsg += " (" + whisperProblem_ + ")";
      return MakeRecognitionError(errNo, errMsg);
    }
    // Once loaded, Whisper takes English as well as Chinese, and the pocketsphinx pool is not
    // touched.
    if (whisper_) return RecognizeWithWhisper(job);
    RecognizerPool::Lease recognizer = recognizers_.Acquire();
    if (!recognizer)
      return MakeRecognitionError(kAsrParamError, "no local English speech model is installed");
    std::string text;
    if (!recognizer->Recognize(job.samples.data(), job.samples.size(), &text))
      return MakeRecognitionError(kAsrBackendError, "recognition error");
    return MakeRecognitionResult(text);
  }

 private:
  ServiceReply SynthesizeWavAtOwnRate(const SynthesisJob& job) const {
    std::vector<int16_t> pcm;
    std::string why;
    int rate = 0;
    if (!SynthesizeAtOwnRate(job.text, job.voice, &pcm, &rate, voices_.get(), &why))
      return MakeSynthesisError(503, why.empty() ? "synthesis backend error" : why);
    return MakeAudioReply(WavBytes(pcm, rate), "audio/wav");
  }

  // Loaded with the first recognition request, not at start: a program
  // that only speaks text never waits for the model.
  void LoadWhisper() {
    // Requests that arrive during the load wait here until it ends. After that the fields set
    // inside no longer change, so they can be read without a lock. A load that fails with a reason
    // counts as done and is not tried again.
    std::call_once(whisperOnce_, [this] {
      if (whisperFolder_.empty()) return;
      WhisperLoadResult loaded = WhisperModel::Load(whisperFolder_);
      if (!loaded.model) {
        whisperProblem_ = loaded.reason;
        return;
      }
      // The token lookup has to stay ahead of the next statement, which moves the model into the
      // pool. A negative token means the model has no Chinese.
      chinese_ = loaded.model->LanguageToken("zh") >= 0;
      whisper_ = std::make_unique<WhisperPool>(std::move(loaded.model), whisperStates_);
    });
  }

  ServiceReply RecognizeWithWhisper(const RecognitionJob& job) {
    std::vector<float> pcm(job.samples.size());
    // Scales 16-bit samples to the range from -1 up to just below 1: -32768 becomes -1.0 and 16384
    // becomes 0.5.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>(job.samples[i]) / 32768.0f;
    WhisperParams params;
    params.language = job.language;
    params.threads = whisperThreads_;
    // The model writes Mandarin in traditional characters as often as in
    // simplified ones; a simplified prompt settles it.
    if (job.language == "zh") params.prompt = kSimplifiedChinesePrompt;
    // The lease lasts until the method returns, so this request keeps its decoding state for the
    // whole transcription.
    WhisperPool::Lease state = whisper_->Acquire();
    WhisperTranscript t = state->Transcribe(pcm.data(), pcm.size(), params);
    if (!t.ok) return MakeRecognitionError(kAsrBackendError, "recognition error: " + t.reason);
    return MakeRecognitionResult(t.text);
  }

  TokenRegistry tokens_;
  RecognizerPool recognizers_;
  std::shared_ptr<const ISynthesisVoices> voices_;
  int whisperThreads_ = 1;
  std::string whisperFolder_;
  size_t whisperStates_ = 1;
  std::once_flag whisperOnce_;
  // Stays null when no folder was given or the load failed, which is what sends recognition to
  // pocketsphinx.
  std::unique_ptr<WhisperPool> whisper_;
  bool chinese_ = false;
  std::string whisperProblem_;  // why the Whisper model did not load
};

}  // namespace

std::shared_ptr<ISpeechBackend> MakeLocalSpeechBackend(const LocalEngineOptions& options) {
  return std::make_shared<LocalSpeechBackend>(options);
}

}  // namespace vl
