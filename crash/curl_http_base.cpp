#include "crash/curl_http_base.h"

#include <cstdio>

#include "support/strings.h"

namespace vl {

namespace {
const char kAcceptLine[] =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8";
const char kAgentLine[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.3497.100 Safari/537.36";
}  // namespace

CCurlHttpBase::CCurlHttpBase(std::string url, std::string caPath, long connectTimeoutMs,
                             long totalTimeoutSeconds, bool debug)
    : connectTimeoutMs_(connectTimeoutMs),
      totalTimeoutSeconds_(totalTimeoutSeconds),
      debug_(debug),
      url_(std::move(url)),
      caPath_(std::move(caPath)),
      sink_{&body_, kMaxResponseBytes} {}

CCurlHttpBase::~CCurlHttpBase() { CleanUp(false); }

bool CCurlHttpBase::Fail(CURLcode code) {
  std::string text = curl_easy_strerror(code);
  if (errorText_[0] != '\0') text += std::string(" (") + errorText_ + ")";
  SetLastError(Utf8ToWide(text));
  return false;
}

bool CCurlHttpBase::InitCurl() {
  handle_ = NewCurlEasy();
  if (handle_) return true;
  SetLastError(u"Error:无法初始化curlCCurlHttpBase::initCurl");
  return false;
}

bool CCurlHttpBase::AddDefaultHeaders() { return AppendHeader(kAcceptLine) && AppendHeader(kAgentLine); }

bool CCurlHttpBase::AppendHeader(const std::string& line) {
  curl_slist* next = curl_slist_append(headers_.get(), line.c_str());
  if (!next) return false;
  headers_.release();
  headers_.reset(next);
  return true;
}

void CCurlHttpBase::FreeHeaders() { headers_.reset(); }

bool CCurlHttpBase::Prepare() {
  ClearResponse();
  if (!handle_ && !InitCurl()) return false;
  return headers_ || AddDefaultHeaders();
}

void CCurlHttpBase::CleanUp(bool keep) {
  if (keep) return;
  FreeHeaders();
  handle_.reset();
}

bool CCurlHttpBase::ApplyOptions() {
  CURL* h = handle_.get();
  errorText_[0] = '\0';
  // Each option is checked; the first failure names itself through libcurl's text.
  const CURLcode codes[] = {
      curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_),
      curl_easy_setopt(h, CURLOPT_PROXY, proxy_.c_str()),  // "" = no proxy, not even from the environment
      curl_easy_setopt(h, CURLOPT_VERBOSE, debug_ ? 1L : 0L),
      curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, debug_ ? &CCurlHttpBase::DebugCallback : nullptr),
      curl_easy_setopt(h, CURLOPT_URL, url_.c_str()),
      curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr),
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CappedWrite),
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink_),
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L),
      caPath_.empty() ? CURLE_OK : curl_easy_setopt(h, CURLOPT_CAINFO, caPath_.c_str()),
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L),
      connectTimeoutMs_ != 0 ? curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_) : CURLE_OK,
      totalTimeoutSeconds_ != 0 ? curl_easy_setopt(h, CURLOPT_TIMEOUT, totalTimeoutSeconds_) : CURLE_OK,
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L),
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CCurlHttpBase::ProgressCallback),
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, this),
      headers_ ? curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get()) : CURLE_OK,
  };
  for (CURLcode code : codes) {
    if (code != CURLE_OK) return Fail(code);
  }
  return true;
}

bool CCurlHttpBase::Perform() {
  responseCode_ = 0;
  if (!Prepare() || !ApplyOptions() || !ApplyMethod() || !BeforeTransfer()) return false;
  const CURLcode code = curl_easy_perform(handle_.get());
  if (code != CURLE_OK) return Fail(code);
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &responseCode_);
  return AfterTransfer();
}

int CCurlHttpBase::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void*) {
  // Only libcurl's own remarks: request and reply data carry the crash text.
  if (type == CURLINFO_TEXT) std::fwrite(data, 1, size, stderr);
  return 0;
}

int CCurlHttpBase::ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* me = static_cast<const CCurlHttpBase*>(self);
  return me->abort_ && me->abort_->load() ? 1 : 0;
}

}  // namespace vl
