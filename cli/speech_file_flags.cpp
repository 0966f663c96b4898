/*
 * Carries the speech file settings from the command line to the jobs. The parser fills a
 * SpeechFileFlags and refuses values outside the listed sets and ranges; after parsing, the flags
 * and the chapter pattern from the settings are copied into one options object.
 */
#include "cli/speech_file_flags.h"

#include <CLI/CLI.hpp>

#include "text/chapter_headings.h"

namespace vlcli {

// An omitted number stays 0, which none of the checks accepts, so 0 can only mean that the option
// was not given.
void DeclareSpeechFileFlags(CLI::App& tts, SpeechFileFlags& f) {
  tts.add_option("--subtitles", f.subtitles, "subtitles beside the speech: none (default), srt, lrc or vtt")
      ->check(CLI::IsMember({"none", "srt", "lrc", "vtt"}));
  tts.add_option("--rate", f.rate, "sample rate: 16000, 22050, 24000 or 44100 (default: the voice's own)")
      ->check(CLI::IsMember({16000, 22050, 24000, 44100}));
  tts.add_option("--bitrate", f.bitrate, "Mp3 bit rate in kbit/s, 8..320 (default: the highest at the rate)")
      ->check(CLI::Range(8, 320));
  tts.add_option("--title", f.title, "title tag (default: the file's name)");
  tts.add_option("--artist", f.artist, "artist tag");
  tts.add_option("--album", f.album, "album tag");
  tts.add_flag("--split-chapters", f.splitChapters, "a new file at each chapter heading (name_01.mp3, ...)");
  tts.add_option("--split-minutes", f.splitMinutes, "a new file every N minutes of speech")->check(CLI::Range(1, 600));
}

vl::SpeechFileOptions SpeechFileOptionsOf(const SpeechFileFlags& f, const std::string& chapterPattern) {
  vl::SpeechFileOptions o;
  // The result is not looked at: the parser lets through only the four listed words.
  vl::SpeechSubtitlesOfName(f.subtitles, &o.subtitles);
  o.sampleRate = f.rate;
  o.bitrateKbps = f.bitrate;
  o.title = f.title;
  o.artist = f.artist;
  o.album = f.album;
  o.splitChapters = f.splitChapters;
  o.splitMinutes = f.splitMinutes;
  o.chapterPattern = chapterPattern;
  return o;
}

std::string ChapterPatternWarning(const SpeechFileFlags& f, const std::string& chapterPattern) {
  // The pattern is tested only when chapters are to be split.
  if (!f.splitChapters || vl::ChapterHeadings(chapterPattern).valid()) return "";
  return "ChapterPattern in the settings is not a valid pattern; only the usual chapter headings are used";
}

}  // namespace vlcli
