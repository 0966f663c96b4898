/*
 * Holds one OpenCC converter for the object's lifetime and gives text back unchanged when it
 * cannot be converted.
 */
#include "engine/local/whisper/simplified_chinese.h"

#include <opencc/opencc.h>

namespace vl {

SimplifiedChinese::SimplifiedChinese() {
  opencc_t h = opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
  // OpenCC reports a failed open as -1, not null; leaving handle_ null then gives ok(), Convert
  // and the destructor a single test.
  if (h != reinterpret_cast<opencc_t>(-1)) handle_ = h;
}

SimplifiedChinese::~SimplifiedChinese() {
  if (handle_) opencc_close(handle_);
}

std::string SimplifiedChinese::Convert(const std::string& text) const {
  if (!handle_ || text.empty()) return text;
  std::lock_guard<std::mutex> lock(mutex_);
  char* converted = opencc_convert_utf8(handle_, text.data(), text.size());
  if (!converted) return text;
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  return out;
}

}  // namespace vl
