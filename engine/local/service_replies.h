#pragma once
// The speech service's reply bodies as the local engine builds them (in
// their own namespace: the request handler has helpers of similar names).
#include <string>

#include <json/value.h>

#include "engine/speech_backend.h"

namespace vl::local {

// Compact JSON text of a value (members in key order).
std::string WriteCompactJson(const Json::Value& value);

// A serial number for "sn", unique within the process.
std::string NextSerialNumber();

// Token endpoint error: {"error": code, "error_description": text}.
ServiceReply TokenErrorReply(int status, const std::string& code, const std::string& text);

// Synthesis and recognition error: {"err_msg": text, "err_no": n, "sn": ...}.
ServiceReply ServiceErrorReply(int errNo, const std::string& text);

// Recognition success: {"corpus_no", "err_msg": "success.", "err_no": 0,
// "result": [text], "sn"}.
ServiceReply RecognitionReply(const std::string& text);

// Audio reply with the content type of its encoding.
ServiceReply AudioReply(std::string bytes, const std::string& contentType);

}  // namespace vl::local
