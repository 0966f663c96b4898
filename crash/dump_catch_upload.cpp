#include "crash/dump_catch_upload.h"

#include "cloud/http_text.h"
#include "cloud/service_endpoints.h"
#include "cloud/web_address.h"
#include "crash/crash_texts.h"
#include "crash/curl_http_post.h"
#include "support/strings.h"

namespace vl {
namespace {

constexpr size_t kMaxShownChars = 4000;

// Length of the valid UTF-8 character at s[i], or 0 when it is invalid.
size_t CharLength(const std::string& s, size_t i) {
  for (size_t n = 1; n <= 4 && i + n <= s.size(); ++n) {
    if (IsValidUtf8(s.data() + i, n)) return n;
  }
  return 0;
}

// Valid UTF-8 kept, invalid bytes as U+FFFD; with dropControls, control
// characters other than line feed and tab are left out.
std::string LossyText(const std::string& in, size_t maxChars, bool dropControls) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < in.size() && chars < maxChars; ++chars) {
    const size_t n = CharLength(in, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const bool control = n == 1 && (c < 0x20 || c == 0x7F) && c != '\n' && c != '\t';
    if (!(dropControls && control)) out.append(in, i, n);
    i += n;
  }
  return out;
}

}  // namespace

std::string CrashLogForm(const std::string& crashText, const std::string& versionInfo) {
  // Fields in ascending key order.
  std::string utf8 = Acsi2Utf8(crashText);
  if (utf8.empty()) utf8 = LossyText(crashText, crashText.size(), false);  // never an empty report
  return "exception=" + EscapeComponent(utf8) + "&vform=" + EscapeComponent(versionInfo);
}

std::string PlainReplyText(const std::string& reply) { return LossyText(reply, kMaxShownChars, true); }

CBLLDumpCatchUpload::CBLLDumpCatchUpload(CrashUploadSettings settings, NoticeFn notice)
    : settings_(std::move(settings)), notice_(std::move(notice)) {}

int32_t CBLLDumpCatchUpload::OnDumpCaught(const char* text) {
  if (cancelled_) return kDumpNotDelivered;  // cut short by the exit: the text waits for a later start
  if (!settings_.enabled || settings_.logUrl.empty() || cancelled_ || !text) return 1;
  const WebAddress form = CheckWebAddress(settings_.logUrl, "LogUrl");
  if (!form.problem.empty()) {
    // Nothing was sent: the text stays, as after a failed upload.
    if (notice_) notice_(kErrorTitle, form.problem);
    return kDumpNotDelivered;
  }
  CCurlHttpPost post(form.url, settings_.caFile, settings_.connectTimeoutMs,
                     settings_.totalTimeoutSeconds, false);
  post.SetAbortFlag(&cancelled_);
  post.SetBody(CrashLogForm(text, settings_.versionInfo));
  const bool sent = post.Perform();
  // Only a 2xx reply says the service kept the text; a busy or failing
  // one answered, but the text must be offered again.
  const long status = post.ResponseCode();
  const int32_t outcome = sent && status >= 200 && status < 300 ? kDumpHandled : kDumpNotDelivered;
  if (!notice_ || cancelled_) return outcome;
  if (sent) {
    notice_(kNoticeTitle, PlainReplyText(post.ResponseBody()));
  } else {
    notice_(kErrorTitle, WideToUtf8(post.GetLastError()));
  }
  return outcome;
}

}  // namespace vl
