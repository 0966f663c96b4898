#pragma once
// The HTTP layer of the speech client over libcurl. Every call is one
// complete synchronous transfer on a fresh handle; the result is libcurl's
// result code (0 = the transfer completed, whatever the HTTP status).
//
// URLs starting with "local://" never touch a socket: they are handed to
// whatever in-process service is installed (cloud/local_transport.h).
#include <string>

#include <json/value.h>

#include "cloud/http_text.h"
#include "cloud/transport_settings.h"

namespace vl {

// What a transfer saw besides the body; filled only when asked for.
struct ReplyInfo {
  long httpStatus = 0;      // 0 when no HTTP reply arrived
  std::string contentType;  // the reply's Content-Type, as sent
};

class SpeechTransport {
 public:
  explicit SpeechTransport(const TransportSettings& settings = {});

  const TransportSettings& settings() const { return settings_; }

  // GET of AppendQuery(params, url), no extra headers.
  int GetQuery(const std::string& url, const ParamMap& params, std::string& response,
               ReplyInfo* info = nullptr) const;
  // POST of body as it is (zero bytes included); params may be null, headers
  // may be null. `upload` selects the upload limits of TransportSettings.
  int PostBody(const std::string& url, const ParamMap* params, const std::string& body,
               const ParamMap* headers, std::string& response, ReplyInfo* info = nullptr,
               bool upload = false) const;
  // POST of EncodeFormFields(fields), libcurl's default form content type.
  int PostForm(const std::string& url, const ParamMap& fields, std::string& response,
               ReplyInfo* info = nullptr) const;
  // POST of SerializeJson(document) with "Content-Type:application/json",
  // under the upload limits.
  int PostJson(const std::string& url, const Json::Value& document, std::string& response,
               ReplyInfo* info = nullptr) const;

 private:
  int Perform(const std::string& url, const std::string* body, const ParamMap* headers,
              bool upload, std::string& response, ReplyInfo* info) const;
  TransportSettings settings_;
};

// jsoncpp's stream writer in its default settings (tab indent, " : ").
std::string SerializeJson(const Json::Value& document);

}  // namespace vl
