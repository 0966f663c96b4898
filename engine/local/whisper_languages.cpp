/*
 * Holds the fixed list of language codes that a choice can be checked against without a model.
 */
#include "engine/local/whisper_languages.h"

namespace vl {

// Built once, on the first call, and shared by reference afterwards. The list is not sorted ("haw"
// precedes "ha", "yue" follows "zh"), so a binary search would miss entries.
const std::vector<std::string>& WhisperLanguageCodes() {
  // The multilingual models' language tokens; "yue" only in the newest.
  static const std::vector<std::string> codes = {
      "af", "am", "ar", "as", "az", "ba", "be", "bg", "bn", "bo", "br", "bs", "ca", "cs", "cy", "da", "de",
      "el", "en", "es", "et", "eu", "fa", "fi", "fo", "fr", "gl", "gu", "haw", "ha", "he", "hi", "hr", "ht",
      "hu", "hy", "id", "is", "it", "ja", "jw", "ka", "kk", "km", "kn", "ko", "la", "lb", "ln", "lo", "lt",
      "lv", "mg", "mi", "mk", "ml", "mn", "mr", "ms", "mt", "my", "ne", "nl", "nn", "no", "oc", "pa", "pl",
      "ps", "pt", "ro", "ru", "sa", "sd", "si", "sk", "sl", "sn", "so", "sq", "sr", "su", "sv", "sw", "ta",
      "te", "tg", "th", "tk", "tl", "tr", "tt", "uk", "ur", "uz", "vi", "yi", "yo", "zh", "yue",
  };
  return codes;
}

}  // namespace vl
