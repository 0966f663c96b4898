#pragma once
// Who speaks to the speech service and where: plain records, so the
// layers that only choose an engine need not see the client or its JSON.
#include <string>

namespace vl {

// The service credentials. apiKey and secretKey are secrets: nothing in the
// client ever prints or logs them.
struct SpeechCredentials {
  std::string appId;
  std::string apiKey;
  std::string secretKey;
};

// Full request addresses, e.g. "https://aip.baidubce.com/oauth/2.0/token",
// "https://tsn.baidu.com/text2audio", "https://vop.baidu.com/server_api",
// or "local://engine/..." for the in-process local engine.
struct SpeechEndpoints {
  std::string tokenUrl;
  std::string synthesisUrl;
  std::string recognitionUrl;
};

}  // namespace vl
