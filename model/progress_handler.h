#pragma once
#include <cstdint>
#include <string>

namespace vl {

// Receives progress of the audio steps for one file (keyed by its work path).
// Called on worker threads.
class IProgressHandler {
 public:
  virtual ~IProgressHandler() = default;
  virtual void OnDecodeProgress(const std::string& path, int64_t done, int64_t total) = 0;
  virtual void OnEncodeProgress(const std::string& path, int64_t done, int64_t total) = 0;
  // Recognised text of the file as it comes, a chunk at a time, in order.
  virtual void OnRecognisedText(const std::string& /*path*/, const std::string& /*text*/) {}
};

}  // namespace vl
