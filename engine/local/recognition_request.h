#pragma once
// Reads and checks a /server_api JSON document as the service would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl {

// Error numbers of the recognition service this engine answers with.
enum RecognitionError {
  kAsrParamError = 3300,
  kAsrAuthFailed = 3302,
  kAsrBackendError = 3307,
  kAsrSpeechTooLong = 3308,
  kAsrSpeechTooLarge = 3310,
  kAsrRateError = 3311,
  kAsrFormatError = 3312,
  kAsrSpeechTooShort = 3314,
};

// The err_msg of the refusal of Chinese recognition.
extern const char kNoChineseModelMessage[];

struct RecognitionJob {
  std::vector<int16_t> samples;  // 16 kHz mono
  std::string language = "en";   // "en", or "zh" when Chinese is available
};

using TokenCheck = std::function<bool(const std::string&)>;

// Longest recording one request may carry, as the service allows.
constexpr int kMaxRecognitionSeconds = 60;

// Parses and checks the document: JSON object, "format" "pcm", "rate"
// 16000, "channel" 1, English model ("dev_pid" 1737, or "lan" "en" without a
// "dev_pid") or, with chineseAvailable, Mandarin (1537, 1536, or no
// "dev_pid" and no "lan" "en"), "speech" valid Base64 whose size equals "len". Numbers may
// come as strings or as JSON numbers (clients differ). On failure returns
// false with the service's error number and text. The "token" member is
// checked with tokenValid right after parsing, before anything else.
bool ReadRecognitionRequest(const std::string& body, const TokenCheck& tokenValid,
                            RecognitionJob* job, int* errNo, std::string* errMsg,
                            bool chineseAvailable = false);

}  // namespace vl
