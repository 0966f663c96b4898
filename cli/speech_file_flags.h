#pragma once
// The tts options for what a speech file holds besides the speech:
// subtitles, tags, rate and bit rate, splitting into parts.
#include <string>

#include "model/speech_file_options.h"

namespace CLI {
class App;
}

namespace vlcli {

struct SpeechFileFlags {
  std::string subtitles = "none";
  int rate = 0;
  int bitrate = 0;
  std::string title, artist, album;
  bool splitChapters = false;
  int splitMinutes = 0;
};

void DeclareSpeechFileFlags(CLI::App& tts, SpeechFileFlags& flags);

// The options as the jobs take them; the chapter pattern comes from the
// settings.
vl::SpeechFileOptions SpeechFileOptionsOf(const SpeechFileFlags& flags, const std::string& chapterPattern);

// Why the settings' chapter pattern is not used, or "".
std::string ChapterPatternWarning(const SpeechFileFlags& flags, const std::string& chapterPattern);

}  // namespace vlcli
