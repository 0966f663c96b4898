#pragma once
// One libcurl transfer object for the crash-log upload.
#include <atomic>
#include <cstddef>
#include <string>

#include "cloud/curl_handle.h"
#include "crash/unite_base.h"

namespace vl {

class CCurlHttpBase : public CUniteBase {
 public:
  // caPath: extra certificate authorities (PEM); empty = the system's store.
  // Verification is on either way. A time-out of 0 leaves libcurl's default.
  CCurlHttpBase(std::string url, std::string caPath, long connectTimeoutMs, long totalTimeoutSeconds,
                bool debug);
  ~CCurlHttpBase() override;
  CCurlHttpBase(const CCurlHttpBase&) = delete;
  CCurlHttpBase& operator=(const CCurlHttpBase&) = delete;

  // The transfer; true on success (any HTTP status). On failure the last
  // error holds libcurl's text for the failure.
  virtual bool Perform();
  const std::string& ResponseBody() const { return body_; }
  // The HTTP status of the last completed transfer; 0 before one completed.
  long ResponseCode() const { return responseCode_; }
  // A set flag ends a running transfer within about a second.
  void SetAbortFlag(const std::atomic<bool>* flag) { abort_ = flag; }
  // Replies past this end the transfer (the log service answers a line).
  static constexpr size_t kMaxResponseBytes = size_t{1} << 20;

 protected:
  virtual bool Prepare();
  virtual void CleanUp(bool keep);
  virtual bool ApplyOptions();
  virtual bool ApplyMethod() { return true; }
  virtual bool BeforeTransfer() { return true; }
  virtual bool AfterTransfer() { return true; }
  virtual void FreeHeaders();
  virtual bool AppendHeader(const std::string& line);
  virtual void ClearResponse() { body_.clear(); }
  virtual bool InitCurl();
  virtual bool AddDefaultHeaders();

  CURL* handle() const { return handle_.get(); }
  // Sets the last error from a libcurl code; false.
  bool Fail(CURLcode code);

 private:
  static int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void*);
  static int ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  CurlEasy handle_;
  CurlSlist headers_;
  long connectTimeoutMs_ = 0;
  long totalTimeoutSeconds_ = 0;
  bool debug_ = false;
  std::string url_;
  std::string caPath_;
  std::string body_;
  std::string proxy_;
  CappedSink sink_;
  char errorText_[CURL_ERROR_SIZE] = {};
  const std::atomic<bool>* abort_ = nullptr;
  long responseCode_ = 0;
};

}  // namespace vl
