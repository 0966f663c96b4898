#pragma once
// The one request handler of the local service, shared by the loopback HTTP
// server and the in-process local:// transport. It routes the service's
// three requests to a backend and refuses malformed ones with the service's
// own JSON error replies, so a backend only ever sees well-formed requests.
#include <string>

#include "engine/server/speech_backend.h"

namespace vl {

// Paths the service answers.
extern const char kTokenPath[];        // "/oauth/2.0/token"
extern const char kSynthesisPath[];    // "/text2audio"
extern const char kRecognitionPath[];  // "/server_api"

// `request.params` may hold the decoded query already; the handler adds the
// fields of a form body. For /server_api the scalar members of the JSON
// document are copied into params as text and the decoded "speech" bytes
// into request.speech.
ServiceReply HandleServiceRequest(ISpeechBackend& backend, ServiceRequest request);

}  // namespace vl
