#pragma once
// The language codes the multilingual Whisper models know, for checking a
// choice before any model is loaded; a model's own files decide in the end.
#include <string>
#include <vector>

namespace vl {

const std::vector<std::string>& WhisperLanguageCodes();

}  // namespace vl
