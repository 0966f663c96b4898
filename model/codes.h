#pragma once
// The small code sets that travel with every item: what a file is (its
// format), which way it is converted (the mode) and how its text is
// encoded. Their numbers are fixed: they are written to the settings file,
// carried by window messages and shown by the command line, so each code
// keeps the value it was first given.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace vl {

// The kind of a source and the format of an output.
enum class FormatCode : int32_t {
  kMp3 = 0,
  kWav = 1,
  kAmr = 2,
  kTxt = 3,
  kDoc = 4,
  kDocx = 5,
  kSrt = 6,  // subtitles: outputs of speech to text only, never inputs
  kVtt = 7,
  kJson = 8,  // timed transcripts: segments and words with their times
  kTsv = 9,
  kLrc = 10,
  kUnsupported = 31,
};

enum class ConversionMode : int32_t { kTextToSpeech = 0, kSpeechToText = 1 };

// How a text file's bytes are laid out.
enum class TextEncoding : int32_t {
  kUnreadable = -1,
  kAnsi = 0,      // code page 936 (GB18030)
  kUtf8 = 1,      // UTF-8 without mark
  kUtf16 = 2,     // UTF-16 with mark, either byte order
  kUtf8Mark = 3,  // UTF-8 with mark
};

// The number a code stands for, where it leaves the program.
template <class Code>
constexpr std::underlying_type_t<Code> CodeValue(Code code) {
  static_assert(std::is_enum_v<Code>, "CodeValue takes a code");
  return static_cast<std::underlying_type_t<Code>>(code);
}

// The code a stored or typed number stands for; nothing for a number that
// names no code.
std::optional<FormatCode> FormatCodeFromValue(int value);
std::optional<ConversionMode> ConversionModeFromValue(int value);

inline bool IsAudioFormat(FormatCode f) {
  return f == FormatCode::kMp3 || f == FormatCode::kWav || f == FormatCode::kAmr;
}
inline bool IsDocumentFormat(FormatCode f) { return f == FormatCode::kDoc || f == FormatCode::kDocx; }
inline bool IsSubtitleFormat(FormatCode f) { return f == FormatCode::kSrt || f == FormatCode::kVtt; }
// Outputs made from the recognised text's times: subtitles and timed transcripts.
inline bool IsTimedFormat(FormatCode f) {
  return IsSubtitleFormat(f) || f == FormatCode::kJson || f == FormatCode::kTsv || f == FormatCode::kLrc;
}
// Everything speech to text can write: plain text, documents, timed outputs.
inline bool IsTextFormat(FormatCode f) { return f == FormatCode::kTxt || IsDocumentFormat(f) || IsTimedFormat(f); }

// The format an extension names ("mp3" ... "lrc", lower case, no dot);
// nothing for any other.
std::optional<FormatCode> FormatCodeOfExtension(const std::string& extension);
// The kind of a path in a mode, by its extension compared without case:
// speech to text knows mp3/wav/amr, text to speech txt/doc/docx; everything
// else is kUnsupported.
FormatCode GetFormatCode(const std::string& path, ConversionMode mode);
// "mp3", "wav", "amr", "txt", "doc", "docx", "srt", "vtt", "json", "tsv",
// "lrc"; "" for
// kUnsupported.
const char* ExtensionOfFormat(FormatCode code);

}  // namespace vl
