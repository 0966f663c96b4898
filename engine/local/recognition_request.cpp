/*
 * Checks a recognition request and turns it into a job of language and samples.
 * ReadRecognitionRequest goes from the cheap checks to the costly one: body size, JSON, token,
 * audio format, language, and last the Base64 speech. The first check that fails sets the error
 * code and message through Fail and ends the call, so the order decides which error a client sees.
 */
#include "engine/local/recognition_request.h"

#include <json/value.h>

#include "engine/local/pcm_bytes.h"
#include "engine/server/base64_decode.h"
#include "engine/server/json_document.h"

namespace vl {

const char kNoChineseModelMessage[] =
    "no local Chinese speech model is installed: the local engine recognises English only "
    "(to get one, run: vocalith-cli models pull whisper-small)";

namespace {

// Base64 of 60 s of audio plus the document's other members, with room.
constexpr size_t kMaxBody = 8u * 1024 * 1024;

// Returns false so that a check can report and leave in one statement.
bool Fail(int code, const std::string& text, int* errNo, std::string* errMsg) {
  *errNo = code;
  *errMsg = text;
  return false;
}

// A member as decimal text, whether sent as a string or as an integer.
// Empty when missing or of another type.
std::string AsText(const Json::Value& doc, const char* name) {
  const Json::Value& v = doc[name];
  if (v.isString()) return v.asString();
  // The number 16000 and the string "16000" thus compare alike.
  if (v.isIntegral()) return std::to_string(v.asLargestInt());
  return std::string();
}

// Which language the request asks for, into *language; otherwise *errMsg.
bool ChooseLanguage(const Json::Value& doc, bool chineseAvailable, std::string* language, int* errNo,
                    std::string* errMsg) {
  // A dev_pid overrides lan: "1737" with lan "zh" is still English. An unlisted dev_pid is neither
  // language and is refused below.
  std::string devPid = AsText(doc, "dev_pid");
  std::string lan = AsText(doc, "lan");
  // Without a model number the service takes Mandarin unless told "en".
  bool english = devPid.empty() ? lan == "en" : devPid == "1737";
  bool chinese = devPid.empty() ? lan != "en" : devPid == "1537" || devPid == "1536";
  if (english) {
    *language = "en";
    return true;
  }
  if (!chinese) return Fail(kAsrParamError, "param dev_pid error: not available locally", errNo, errMsg);
  // A request without dev_pid and lan counts as Chinese, so it ends here when no Chinese model is
  // available.
  if (!chineseAvailable) return Fail(kAsrParamError, kNoChineseModelMessage, errNo, errMsg);
  *language = "zh";
  return true;
}

bool ReadSpeech(const Json::Value& doc, std::vector<int16_t>* samples, int* errNo,
                std::string* errMsg) {
  const Json::Value& speech = doc["speech"];
  if (!speech.isString()) return Fail(kAsrParamError, "param speech error", errNo, errMsg);
  std::string bytes;
  if (!Base64Decode(speech.asString(), bytes, Base64Padding::kOptional))
    return Fail(kAsrParamError, "param speech error: not Base64", errNo, errMsg);
  const Json::Value& len = doc["len"];
  // len counts the decoded bytes, not the Base64 characters: one second of audio is 32000. A
  // missing len is refused too.
  if (!len.isIntegral() || len.asLargestInt() != static_cast<Json::LargestInt>(bytes.size()))
    return Fail(kAsrParamError, "param len error: does not match speech", errNo, errMsg);
  // Fewer than two bytes do not make one sample.
  if (bytes.size() < 2) return Fail(kAsrSpeechTooShort, "speech too short", errNo, errMsg);
  if (bytes.size() > static_cast<size_t>(kMaxRecognitionSeconds) * 16000 * 2)
    return Fail(kAsrSpeechTooLong, "speech too long", errNo, errMsg);
  *samples = PcmSamples(bytes);
  return true;
}

}  // namespace

bool ReadRecognitionRequest(const std::string& body, const TokenCheck& tokenValid,
                            RecognitionJob* job, int* errNo, std::string* errMsg,
                            bool chineseAvailable) {
  // Tested before parsing, so an oversized body costs no JSON work.
  if (body.size() > kMaxBody) return Fail(kAsrSpeechTooLarge, "speech too large", errNo, errMsg);
  Json::Value doc;
  if (!ParseJsonObject(body, doc)) return Fail(kAsrParamError, "param error: not a JSON object", errNo, errMsg);
  const Json::Value& token = doc["token"];
  // The check is called only with a string; a missing token fails like a wrong one.
  if (!token.isString() || !tokenValid(token.asString()))
    return Fail(kAsrAuthFailed, "authentication failed", errNo, errMsg);

  if (AsText(doc, "format") != "pcm") return Fail(kAsrFormatError, "format error: pcm only", errNo, errMsg);
  if (AsText(doc, "rate") != "16000") return Fail(kAsrRateError, "rate error: 16000 only", errNo, errMsg);
  std::string channel = AsText(doc, "channel");
  // The channel may be left out, unlike format and rate, where a missing member reads as empty
  // text and fails the comparison.
  if (!channel.empty() && channel != "1") return Fail(kAsrParamError, "param channel error", errNo, errMsg);
  if (!ChooseLanguage(doc, chineseAvailable, &job->language, errNo, errMsg)) return false;
  // The language is already in *job at this point, so the job is usable only when the whole call
  // returns true.
  return ReadSpeech(doc, &job->samples, errNo, errMsg);
}

}  // namespace vl
