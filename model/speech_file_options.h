#pragma once
// What a text-to-speech output holds besides the speech: a subtitle file
// beside it, tags, its sample rate and Mp3 bit rate, and where a long text
// is cut into several files.
#include <string>

namespace vl {

// The subtitle file written beside generated speech.
enum class SpeechSubtitles { kNone, kSrt, kLrc, kVtt };

// "srt", "lrc", "vtt"; "" for none.
const char* SpeechSubtitlesExtension(SpeechSubtitles kind);
// The kind named by "none", "srt", "lrc" or "vtt" (any letter case); false
// for anything else.
bool SpeechSubtitlesOfName(const std::string& name, SpeechSubtitles* kind);

struct SpeechFileOptions {
  SpeechSubtitles subtitles = SpeechSubtitles::kNone;
  // Output rate in Hz; 0 keeps the rate the speech was made at (the
  // voice's own with the local engine). Amr is always 8000 Hz.
  int sampleRate = 0;
  // Mp3 bit rate in kbit/s; 0 leaves the encoder's highest at the rate.
  int bitrateKbps = 0;
  std::string title;  // "" = the output's file name without extension
  std::string artist;
  std::string album;
  // A new output file at each chapter heading, or every splitMinutes of
  // speech (0: never).
  bool splitChapters = false;
  int splitMinutes = 0;
  // A regular expression (ECMAScript) for short lines standing alone that
  // also head a chapter; "" adds none.
  std::string chapterPattern;

  bool Splits() const { return splitChapters || splitMinutes > 0; }
};

// The sample rates an output may be asked for.
bool IsOfferedSpeechRate(int hz);

}  // namespace vl
