#pragma once
// The observer that posts a crash text to the log service.
#include <atomic>
#include <string>

#include "crash/catch_helper_dll.h"
#include "crash/dump_catch_interface.h"

namespace vl {

struct CrashUploadSettings {
  std::string logUrl;  // full address of the form ("LogUrl"); empty = nothing is sent
  bool enabled = true; // "CrashUpload"
  std::string versionInfo;
  std::string caFile;  // extra certificate authorities; empty = the system's store
  long connectTimeoutMs = 10000;
  long totalTimeoutSeconds = 30;
};

// The form body: "exception=" + the crash text + "&vform=" + versionInfo,
// both values percent-encoded, so "&" or "=" in a crash text stay in it.
std::string CrashLogForm(const std::string& crashText, const std::string& versionInfo);

// The reply as plain text for a message box: invalid UTF-8 bytes become
// U+FFFD, control characters other than line feed and tab are dropped, and
// the text is cut at 4000 characters.
std::string PlainReplyText(const std::string& reply);

class CBLLDumpCatchUpload : public CDumpCatchObserverBase {
 public:
  CBLLDumpCatchUpload(CrashUploadSettings settings, NoticeFn notice);
  // Posts the text (HTTPS unless the host is loopback; TLS verified; 10 s to
  // connect, 30 s in all) and shows the service's answer under "提示", or
  // libcurl's text for the failure under "错误". kDumpHandled only for a 2xx
  // reply; a failed transfer, another status or a cancelled upload give
  // kDumpNotDelivered, so the text is offered again later. Nothing is sent
  // (kDumpHandled) when the upload is off or the address is empty.
  int32_t OnDumpCaught(const char* text) override;
  ~CBLLDumpCatchUpload() override = default;
  // Ends a running upload within about a second and lets no new one start.
  void CancelUploads() { cancelled_ = true; }

 private:
  CrashUploadSettings settings_;
  NoticeFn notice_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace vl
