// Subtitles from the command line with the local engine (pocketsphinx,
// which gives no times of its own): read back by FFmpeg, the cues in time
// order over the whole recording, with the words of the text output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/paths.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"

namespace {

using vltest::CliResult;
using vltest::RunCli;
using vltest::TempDir;

// Converts recordings with the stt command and judges the subtitle files through FFmpeg's own
// readers, so no SRT or WebVTT parser is needed here. The long test joins four clips, takes the
// plain text output as the reference, and then holds each subtitle format against it: CueTimes
// supplies the timing, CueTexts split by Words the wording. A silent recording and the check of
// the format name follow. The chunk length bounds how late the first cue may start and how far
// from the end the last one may finish.
constexpr double kLocalChunkSeconds = 10;

struct Cue {
  double start = 0, end = 0;
};

// Splits at any run of whitespace, so texts that differ only in line breaks compare equal.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The exit code is not looked at: without output atof gives 0, and the caller's check on the
// duration then fails.
double Seconds(const std::string& path) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &out);
  return std::atof(out.c_str());
}

// The cue times as FFmpeg's demuxer reads them ("start,duration" per packet).
std::vector<Cue> CueTimes(const std::string& path) {
  std::string out;
  EXPECT_EQ(vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of",
                             "csv=p=0", path},
                            &out),
            0);
  std::vector<Cue> cues;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    // A line without a comma carries no time pair and is passed over.
    if (comma == std::string::npos) continue;
    const double start = std::atof(line.c_str());
    // atof stops at the comma, so "1.500,2.000" gives a start of 1.5 and, with the duration added,
    // an end of 3.5.
    cues.push_back(Cue{start, start + std::atof(line.c_str() + comma + 1)});
  }
  return cues;
}

// The cues' texts as FFmpeg decodes them, re-written as SubRip: every line
// that is neither a number, a timing line nor blank.
std::string CueTexts(const std::string& path) {
  std::string srt;
  EXPECT_EQ(vltest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "srt", "pipe:1"}, &srt), 0) << path;
  std::istringstream in(srt);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    // No character outside the digits means a cue number; "-->" marks a timing line.
    if (line.empty() || line.find("-->") != std::string::npos ||
        line.find_first_not_of("0123456789") == std::string::npos)
      continue;
    text += line + "\n";
  }
  return text;
}

TEST(CliSubtitles, LocalRecognitionGivesChunkCuesOverTheWholeRecording) {
  const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
  TempDir src, out;
  const std::string wav = src.file("austen.wav");
  // 21.4 s: three of the local engine's chunks, the last a short one.
  ASSERT_EQ(vltest::RunTool({"sox", dir + "sense_and_sensibility_01_austen_64kb-0870.wav",
                             dir + "sense_and_sensibility_01_austen_64kb-0890.wav",
                             dir + "sense_and_sensibility_01_austen_64kb-0920.wav",
                             dir + "sense_and_sensibility_01_austen_64kb-0880.wav", wav}),
            0);
  const double duration = Seconds(wav);
  // More than 20 s cannot fit into two chunks, so the cues have to cross chunk borders.
  ASSERT_GT(duration, 2 * kLocalChunkSeconds);

  CliResult txt = RunCli({"stt", "--service", "local", "--format", "txt", "--out", out.path(), wav});
  ASSERT_EQ(txt.exitCode, 0) << txt.err;
  const std::vector<std::string> words = Words(vltest::ReadFile(out.file("austen.txt")));
  // Keeps the word comparison below from passing on two empty lists.
  ASSERT_GT(words.size(), 20u);

  for (const char* format : {"srt", "vtt"}) {
    SCOPED_TRACE(format);
    const std::string output = out.file(std::string("austen.") + format);
    CliResult r = RunCli({"stt", "--service", "local", "--json", "--format", format, "--out", out.path(), wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"output\":\"" + output + "\",\"ok\":true"), std::string::npos) << r.out;

    const std::vector<Cue> cues = CueTimes(output);
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_GE(cues.size(), 2u) << vltest::ReadFile(output);
    EXPECT_LT(cues.front().start, kLocalChunkSeconds);
    for (size_t i = 0; i < cues.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_LT(cues[i].start, cues[i].end);
      // The small allowance absorbs the rounding of times in the subtitle file.
      EXPECT_LE(cues[i].end, duration + 0.01);
      if (i > 0) {
        // Cues may touch; the 1e-6 only covers the floating-point error of start plus duration.
        EXPECT_LE(cues[i - 1].end, cues[i].start + 1e-6) << "cues overlap or run backwards";
      }
    }
    // For a recording of 21.4 s the last cue has to end after about 11.4 s.
    EXPECT_NEAR(cues.back().end, duration, kLocalChunkSeconds);
    EXPECT_EQ(Words(CueTexts(output)), words) << "the subtitles hold the text output's words";
  }

  // The exact listing also shows that no intermediate file stays beside the three outputs.
  EXPECT_EQ(vltest::FilesIn(out.path()), (std::vector<std::string>{"austen.srt", "austen.txt", "austen.vtt"}));
}

TEST(CliSubtitles, ASilentRecordingGivesSubtitlesWithoutCuesAndANote) {
  TempDir src, out;
  const std::string silent = src.file("silent.wav");
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", silent, "trim", "0", "3"}), 0);
  for (const char* format : {"srt", "vtt"}) {
    SCOPED_TRACE(format);
    const std::string output = out.file(std::string("silent.") + format);
    CliResult r = RunCli({"stt", "--service", "local", "--json", "--format", format, "--out", out.path(), silent});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"note\":\"no speech was recognised\""), std::string::npos) << r.out;
    // SubRip has no header, so no cues means an empty file; WebVTT needs its signature line even
    // then.
    EXPECT_EQ(vltest::ReadFile(output), std::string(format) == "srt" ? "" : "WEBVTT\n\n");
  }
}

TEST(CliSubtitles, TheFormatIsCheckedAndNamedInTheHelp) {
  CliResult bad = RunCli({"stt", "--format", "ass", "/nonexistent.wav"});
  EXPECT_EQ(bad.exitCode, 2);
  CliResult help = RunCli({"stt", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Both streams are joined because the test does not fix which one carries the help.
  EXPECT_NE((help.out + help.err).find("srt"), std::string::npos);
}

}  // namespace
