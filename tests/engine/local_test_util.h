#pragma once
// Shared pieces of the local engine's tests: requests in the service's
// shape, decoding replies with outside tools, and simple speech measures.
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/server/speech_backend.h"

namespace vltest {

// The folder of Debian's pocketsphinx test recordings.
extern const char kLibrivoxDir[];

// One test recording and its reference words.
struct Utterance {
  std::string wavPath;
  std::string reference;
};
// The librivox recordings with their transcripts (sentence marks removed).
std::vector<Utterance> LibrivoxUtterances();

// Mono 16-bit samples of a WAV file (libsndfile); empty on failure.
std::vector<int16_t> ReadWavSamples(const std::string& path, int* rate = nullptr);

// Decodes audio bytes of any format ffmpeg knows into 16 kHz mono samples
// with the ffmpeg program. Empty on failure.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& bytes);

double Rms(const std::vector<int16_t>& samples);
double Seconds(const std::vector<int16_t>& samples16k);

// Word error rate in percent: word-level edit distance / reference words.
double WordErrorRate(const std::vector<std::string>& refs, const std::vector<std::string>& hyps);

// Base64 as the client sends it.
std::string EncodeBase64(const std::string& bytes);

// Requests as the client sends them.
vl::ServiceRequest TokenRequest(const std::string& apiKey = "", const std::string& secret = "");
vl::ServiceRequest SynthesisRequest(const std::string& token, const std::string& text,
                                    const std::string& per = "0", const std::string& spd = "5",
                                    const std::string& pit = "5", const std::string& vol = "5");
vl::ServiceRequest RecognitionRequest(const std::string& token, const std::string& pcm,
                                      const std::string& devPid = "1737",
                                      const std::string& lan = "en");

// Issues a token from the backend; empty on failure.
std::string TokenFrom(vl::ISpeechBackend& backend);

// The reply body's JSON object; null when the body is none.
Json::Value ReplyJson(const std::string& body);

// The reply's JSON "err_no" (-1 when the body is no JSON object with one),
// and the first "result" element / "err_msg".
int ErrNo(const vl::ServiceReply& reply);
std::string FirstResult(const vl::ServiceReply& reply);
std::string ErrMsg(const vl::ServiceReply& reply);

}  // namespace vltest
