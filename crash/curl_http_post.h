#pragma once
// A form POST: the body is sent as it is given (encode it first).
#include <string>

#include "crash/curl_http_base.h"

namespace vl {

class CCurlHttpPost : public CCurlHttpBase {
 public:
  using CCurlHttpBase::CCurlHttpBase;
  void SetBody(std::string body) { body_ = std::move(body); }

 protected:
  bool ApplyMethod() override;

 private:
  std::string body_;
};

}  // namespace vl
