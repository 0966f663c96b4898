#pragma once
// Traditional Chinese characters to simplified ones (OpenCC's t2s tables).
// The multilingual Whisper models write Mandarin speech in either script,
// and may switch between runs or thread counts; a prompt only nudges them
// and also changes the words. The program's users read simplified Chinese.
#include <memory>
#include <mutex>
#include <string>

namespace vl {

class SimplifiedChinese {
 public:
  // Loads the conversion tables; ok() is false when they cannot be read,
  // and then Convert gives its text back unchanged.
  SimplifiedChinese();
  ~SimplifiedChinese();
  SimplifiedChinese(const SimplifiedChinese&) = delete;
  SimplifiedChinese& operator=(const SimplifiedChinese&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // Any thread: calls are serialised.
  std::string Convert(const std::string& text) const;

 private:
  void* handle_ = nullptr;  // opencc_t
  mutable std::mutex mutex_;
};

}  // namespace vl
