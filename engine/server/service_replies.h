#pragma once
// The service's JSON replies, for the handler and for every backend.
#include <string>

#include <json/value.h>

#include "engine/server/speech_backend.h"

namespace vl {

// A JSON reply: compact text (members in key order, UTF-8 as it is),
// "application/json", the given HTTP status.
ServiceReply MakeJsonReply(int status, const Json::Value& doc);
// An id for "sn", "tts_logid" and the like: unique per process run, no meaning.
unsigned long long NextReplyId();

// {"access_token":..., "expires_in":..., "scope":..., ...}
ServiceReply MakeTokenReply(const std::string& token, long long expiresIn);
// {"error":..., "error_description":...} with the given HTTP status.
ServiceReply MakeTokenError(int status, const std::string& error, const std::string& description);
// {"err_no":n, "err_msg":..., "tts_logid":...} (synthesis errors).
ServiceReply MakeSynthesisError(int errNo, const std::string& message);
// Audio of a successful synthesis, "audio/mp3".
ServiceReply MakeAudioReply(std::string mp3);
// Audio of a successful synthesis in the encoding contentType names.
ServiceReply MakeAudioReply(std::string audio, const std::string& contentType);
// {"err_no":n, "err_msg":..., "sn":...} (recognition errors).
ServiceReply MakeRecognitionError(int errNo, const std::string& message);
// {"corpus_no":..., "err_msg":"success.", "err_no":0, "result":[text], "sn":...}
ServiceReply MakeRecognitionResult(const std::string& text);

}  // namespace vl
