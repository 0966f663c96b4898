#include "cloud/speech_transport.h"

#include <curl/curl.h>
#include <json/writer.h>

#include "cloud/curl_global.h"
#include "cloud/curl_handle.h"
#include "cloud/local_transport.h"

namespace vl {

namespace {

void ReadReplyInfo(CURL* h, ReplyInfo* info) {
  if (!info) return;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  info->httpStatus = status;
  char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  info->contentType = type ? type : "";
}

// libcurl calls it while a transfer runs (also while it waits for a reply).
int CancelProgress(void* check, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return Cancelled(*static_cast<const CancelCheck*>(check)) ? 1 : 0;
}

}  // namespace

SpeechTransport::SpeechTransport(const TransportSettings& settings) : settings_(settings) {
  EnsureCurlGlobalInit();
}

int SpeechTransport::GetQuery(const std::string& url, const ParamMap& params,
                              std::string& response, ReplyInfo* info, const CancelCheck& cancel) const {
  return Perform(AppendQuery(&params, url), nullptr, nullptr, false, response, info, cancel);
}

int SpeechTransport::PostBody(const std::string& url, const ParamMap* params,
                              const std::string& body, const ParamMap* headers,
                              std::string& response, ReplyInfo* info, bool upload,
                              const CancelCheck& cancel) const {
  return Perform(AppendQuery(params, url), &body, headers, upload, response, info, cancel);
}

int SpeechTransport::PostForm(const std::string& url, const ParamMap& fields,
                              std::string& response, ReplyInfo* info, const CancelCheck& cancel) const {
  return PostBody(url, nullptr, EncodeFormFields(fields), nullptr, response, info, false, cancel);
}

int SpeechTransport::PostJson(const std::string& url, const Json::Value& document,
                              std::string& response, ReplyInfo* info, const CancelCheck& cancel) const {
  const ParamMap headers{{"Content-Type", "application/json"}};
  return PostBody(url, nullptr, SerializeJson(document), &headers, response, info, true, cancel);
}

int SpeechTransport::Perform(const std::string& url, const std::string* body,
                             const ParamMap* headers, bool upload, std::string& response,
                             ReplyInfo* info, const CancelCheck& cancel) const {
  if (Cancelled(cancel)) return CURLE_ABORTED_BY_CALLBACK;
  const long totalMs = upload ? settings_.uploadTotalTimeoutMs : settings_.totalTimeoutMs;
  if (IsLocalUrl(url)) {
    return LocalTransfer(settings_.local.get(), url, body, headers, totalMs, settings_.maxReplyBytes, response,
                         info, cancel);
  }
  CurlEasy h = NewCurlEasy();
  if (!h) return CURLE_FAILED_INIT;
  CurlSlist headerList = headers ? MakeCurlSlist(BuildHeaderList(*headers)) : CurlSlist();
  if (headers && !headers->empty() && !headerList) return CURLE_OUT_OF_MEMORY;
  CappedSink sink{&response, settings_.maxReplyBytes};
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  if (headerList) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  if (body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  SetCommonOptions(c, &sink);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
  if (upload) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings_.lowSpeedBytesPerSecond));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.lowSpeedSeconds));
  }
  if (!settings_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
  if (cancel) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CancelProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, static_cast<void*>(const_cast<CancelCheck*>(&cancel)));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = curl_easy_perform(c);
  ReadReplyInfo(c, info);
  return static_cast<int>(code);
}

std::string SerializeJson(const Json::Value& document) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, document);
}

}  // namespace vl
