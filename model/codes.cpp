/*
 * Maps format and mode codes to and from stored numbers, file extensions and paths, with one
 * extension table behind every lookup by name.
 */
#include "model/codes.h"

namespace vl {

std::optional<FormatCode> FormatCodeFromValue(int value) {
  // The range test relies on the codes from kMp3 to kLrc having no gaps; 11 and kUnsupported's 31
  // both give nothing.
  if (value >= CodeValue(FormatCode::kMp3) && value <= CodeValue(FormatCode::kLrc)) {
    return static_cast<FormatCode>(value);
  }
  return std::nullopt;
}

std::optional<ConversionMode> ConversionModeFromValue(int value) {
  if (value == CodeValue(ConversionMode::kTextToSpeech)) return ConversionMode::kTextToSpeech;
  if (value == CodeValue(ConversionMode::kSpeechToText)) return ConversionMode::kSpeechToText;
  return std::nullopt;
}

std::optional<FormatCode> FormatCodeOfExtension(const std::string& extension) {
  for (int value = CodeValue(FormatCode::kMp3); value <= CodeValue(FormatCode::kLrc); ++value) {
    const auto code = static_cast<FormatCode>(value);
    if (extension == ExtensionOfFormat(code)) return code;
  }
  return std::nullopt;
}

FormatCode GetFormatCode(const std::string& path, ConversionMode mode) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return FormatCode::kUnsupported;
  // The last dot may belong to a folder: "/a.b/talk" yields "b/talk", which matches no extension
  // and ends as kUnsupported.
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Both tables need the same length, because the loop's conditional must yield a single array
  // type.
  static const FormatCode kSpeech[] = {FormatCode::kMp3, FormatCode::kWav, FormatCode::kAmr};
  static const FormatCode kText[] = {FormatCode::kTxt, FormatCode::kDoc, FormatCode::kDocx};
  for (FormatCode code : mode == ConversionMode::kSpeechToText ? kSpeech : kText) {
    if (ext == ExtensionOfFormat(code)) return code;
  }
  return FormatCode::kUnsupported;
}

const char* ExtensionOfFormat(FormatCode code) {
  // Indexed by the code's number, so the order must follow FormatCode.
  static const char* const kExtensions[] = {"mp3", "wav", "amr", "txt", "doc", "docx", "srt", "vtt", "json", "tsv", "lrc"};
  const auto value = CodeValue(code);
  if (value < 0 || value > CodeValue(FormatCode::kLrc)) return "";
  return kExtensions[value];
}

}  // namespace vl
