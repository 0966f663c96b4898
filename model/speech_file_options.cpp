/*
 * Maps subtitle kinds to file extensions and written names back to kinds, and checks a rate
 * against the fixed list.
 */
#include "model/speech_file_options.h"

#include <cctype>

namespace vl {

const char* SpeechSubtitlesExtension(SpeechSubtitles kind) {
  switch (kind) {
    case SpeechSubtitles::kSrt: return "srt";
    case SpeechSubtitles::kLrc: return "lrc";
    case SpeechSubtitles::kVtt: return "vtt";
    case SpeechSubtitles::kNone: break;
  }
  return "";
}

// *kind is written only on a match, so the caller's value survives an unknown name.
bool SpeechSubtitlesOfName(const std::string& name, SpeechSubtitles* kind) {
  std::string lower;
  // Without the unsigned cast a byte above 127 could reach tolower as a negative number, which is
  // undefined.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const struct {
    const char* name;
    SpeechSubtitles kind;
  } kNames[] = {{"none", SpeechSubtitles::kNone},
                {"srt", SpeechSubtitles::kSrt},
                {"lrc", SpeechSubtitles::kLrc},
                {"vtt", SpeechSubtitles::kVtt}};
  for (const auto& n : kNames) {
    if (lower != n.name) continue;
    *kind = n.kind;
    return true;
  }
  return false;
}

// 0, the "keep the rate" value of SpeechFileOptions, is false here too.
bool IsOfferedSpeechRate(int hz) { return hz == 16000 || hz == 22050 || hz == 24000 || hz == 44100; }

}  // namespace vl
