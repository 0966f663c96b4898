#pragma once
// The last error and the last response of an operation, as wide texts.
#include <string>

namespace vl {

class CUniteBase {
 public:
  virtual ~CUniteBase() = default;
  virtual void Reset() {}

  virtual void SetLastError(const std::u16string& text) { lastError_ = text; }
  virtual const std::u16string& GetLastError() const { return lastError_; }
  // Empties the last error and returns what it held.
  virtual std::u16string TakeLastError() { return std::move(lastError_); }

  virtual void SetResponse(const std::u16string& text) { response_ = text; }
  virtual const std::u16string& GetResponse() const { return response_; }
  virtual std::u16string TakeResponse() { return std::move(response_); }

 private:
  std::u16string lastError_;
  std::u16string response_;
};

}  // namespace vl
