// Speech files from the command line with the local engine, read back by
// FFmpeg: subtitle cues against the pauses measured in the audio, tags,
// sample and bit rates, and the parts of a text cut at its chapters.
#include <gtest/gtest.h>

#include <algorithm>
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
using vltest::FilesIn;
using vltest::RunCli;
using vltest::TempDir;
using vltest::WriteFile;

constexpr double kCueSlack = 0.150;  // seconds a cue may start off its sentence

struct Cue {
  double start = 0, end = 0;
};

double Seconds(const std::string& path) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &out);
  return std::atof(out.c_str());
}

std::string Entry(const std::string& path, const std::string& entry) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1", path},
                  &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The cues as FFmpeg's demuxer reads them; a lyrics file's closing empty
// line has no duration and is left out.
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
    if (comma == std::string::npos) continue;
    const double start = std::atof(line.c_str()), length = std::atof(line.c_str() + comma + 1);
    if (length > 0) cues.push_back(Cue{start, start + length});
  }
  return cues;
}

// The cues' texts as FFmpeg decodes them, one per cue (a lyrics file's
// closing empty line left out).
std::vector<std::string> CueTexts(const std::string& path) {
  std::string srt;
  EXPECT_EQ(vltest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "srt", "pipe:1"}, &srt), 0) << path;
  std::istringstream in(srt);
  std::vector<std::string> texts;
  bool inCue = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("-->") != std::string::npos) {
      texts.emplace_back();
      inCue = true;
    } else if (line.empty()) {
      if (inCue && texts.back().empty()) texts.pop_back();
      inCue = false;
    } else if (inCue) {
      texts.back() += (texts.back().empty() ? "" : " ") + line;
    }
  }
  return texts;
}

// Where the voice starts again after each pause of at least `pause`
// seconds, by FFmpeg's silence detection; 0 stands for the start.
std::vector<double> SpeechStarts(const std::string& audio, const char* pause = "0.15") {
  std::string log;
  vltest::RunTool({"sh", "-c",
                   "ffmpeg -hide_banner -nostats -i '" + audio + "' -af silencedetect=noise=-40dB:duration=" + pause +
                       " -f null - 2>&1"},
                  &log);
  std::vector<double> starts{0};
  const std::string key = "silence_end: ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    starts.push_back(std::atof(log.c_str() + at + key.size()));
  return starts;
}

double Nearest(const std::vector<double>& values, double x) {
  double best = 1e9;
  for (double v : values) best = std::min(best, std::fabs(v - x));
  return best;
}

struct Spoken {
  const char* name;
  const char* text;
  std::vector<std::string> sentences;
};

const std::vector<Spoken>& Texts() {
  static const std::vector<Spoken> texts = {
      {"english",
       "The first sentence, with a comma, is here. Then a second one follows after it, slowly.\n\n"
       "A new paragraph starts now; and it goes on for a while. The last words are these.\n",
       {"The first sentence, with a comma, is here.", "Then a second one follows after it, slowly.",
        "A new paragraph starts now; and it goes on for a while.", "The last words are these."}},
      {"chinese",
       "今天天气很好，我们去公园散步。公园里有很多人，大家都很开心。\n晚上我们回家吃饭，然后看书。\n",
       {"今天天气很好，我们去公园散步。", "公园里有很多人，大家都很开心。", "晚上我们回家吃饭，然后看书。"}},
  };
  return texts;
}

TEST(CliSpeechFiles, SubtitleCuesStartWhereTheirSentencesAreHeard) {
  for (const Spoken& t : Texts()) {
    for (const char* style : {"srt", "lrc", "vtt"}) {
      SCOPED_TRACE(std::string(t.name) + " " + style);
      TempDir src, out;
      WriteFile(src.file("t.txt"), t.text);
      CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--format", "mp3", "--subtitles", style, "--out",
                            out.path(), src.file("t.txt")});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::string audio = out.file("t.mp3"), subtitles = out.file(std::string("t.") + style);
      std::vector<std::string> expected{"t.mp3", "t." + std::string(style)};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(FilesIn(out.path()), expected);
      EXPECT_EQ(CueTexts(subtitles), t.sentences);
      const std::vector<Cue> cues = CueTimes(subtitles);
      ASSERT_EQ(cues.size(), t.sentences.size()) << vltest::ReadFile(subtitles);
      const std::vector<double> heard = SpeechStarts(audio);
      ASSERT_GE(heard.size(), cues.size()) << "the audio has a pause between its sentences";
      for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(Nearest(heard, cues[i].start), kCueSlack) << "cue at " << cues[i].start;
        if (i > 0) {
          EXPECT_NEAR(cues[i - 1].end, cues[i].start, 0.011) << "cues run on in order";
        }
      }
      EXPECT_NEAR(cues.back().end, Seconds(audio), kCueSlack) << "the cues cover the speech";
    }
  }
}

TEST(CliSpeechFiles, SubtitlesTakeTheNameTheAudioTook) {
  TempDir src, out;
  WriteFile(src.file("a.txt"), "One sentence. And another one.");
  WriteFile(out.file("a.mp3"), "taken");
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--subtitles", "srt", "--out", out.path(),
                        src.file("a.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.mp3", "a_convert.mp3", "a_convert.srt"}));
  EXPECT_EQ(vltest::ReadFile(out.file("a.mp3")), "taken");

  CliResult typed = RunCli({"tts", "--service", "local", "--quiet", "--format", "wav", "--subtitles", "vtt", "--out",
                            out.path(), "--text", "Typed text. Spoken twice over."});
  ASSERT_EQ(typed.exitCode, 0) << typed.err;
  std::string wav, vtt;
  for (const std::string& f : FilesIn(out.path())) {
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".wav") == 0) wav = f;
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".vtt") == 0) vtt = f;
  }
  ASSERT_FALSE(vtt.empty());
  EXPECT_EQ(vl::BaseNameOf(wav), vl::BaseNameOf(vtt));
  EXPECT_EQ(CueTexts(out.file(vtt)), (std::vector<std::string>{"Typed text.", "Spoken twice over."}));
}

TEST(CliSpeechFiles, TagsAreReadBackInUtf8) {
  TempDir src, out;
  WriteFile(src.file("第一课.txt"), "你好。");
  WriteFile(src.file("second.txt"), "Hello there.");
  struct Case {
    const char* format;
    const char* album;  // where FFmpeg shows the album of the format
  } cases[] = {{"mp3", "album"}, {"wav", "album"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--format", c.format, "--artist", "讲述者 Reader",
                          "--album", "课本 Book", "--out", out.path(), src.file("second.txt"), src.file("第一课.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string first = out.file(std::string("second.") + c.format);
    const std::string second = out.file(std::string("第一课.") + c.format);
    EXPECT_EQ(Entry(first, "format_tags=title"), "second");
    EXPECT_EQ(Entry(second, "format_tags=title"), "第一课");
    EXPECT_EQ(Entry(second, "format_tags=artist"), "讲述者 Reader");
    EXPECT_EQ(Entry(second, std::string("format_tags=") + c.album), "课本 Book");
    EXPECT_EQ(Entry(first, "format_tags=track"), "1/2");
    EXPECT_EQ(Entry(second, "format_tags=track"), "2/2");
    // The tag is in front of the audio, not in place of it: the whole
    // speech is still decoded.
    EXPECT_GT(Seconds(second), 0.3);
  }
  CliResult titled = RunCli({"tts", "--service", "local", "--quiet", "--title", "第一章：开始", "--out", out.path(),
                             src.file("second.txt")});
  ASSERT_EQ(titled.exitCode, 0) << titled.err;
  EXPECT_EQ(Entry(out.file("second_convert.mp3"), "format_tags=title"), "第一章：开始");
  EXPECT_EQ(Entry(out.file("second_convert.mp3"), "format_tags=track"), "") << "one file is no batch";
}

TEST(CliSpeechFiles, RatesAndBitRates) {
  TempDir src;
  WriteFile(src.file("r.txt"), "The quick brown fox jumps over the lazy dog.");
  struct Case {
    std::vector<std::string> options;
    const char* format;
    const char* rate;
    const char* bitrate;  // "" = not checked
  } cases[] = {
      {{}, "wav", "22050", ""},  // espeak-ng's own rate
      {{}, "mp3", "22050", ""},
      {{"--rate", "16000"}, "mp3", "16000", ""},
      {{"--rate", "24000"}, "wav", "24000", ""},
      {{"--rate", "44100", "--bitrate", "64"}, "mp3", "44100", "64000"},
      {{"--bitrate", "32"}, "mp3", "22050", "32000"},
      {{"--rate", "44100"}, "amr", "8000", ""},  // Amr has its one rate
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> args{"tts", "--service", "local", "--quiet", "--format", c.format, "--out", out.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src.file("r.txt"));
    SCOPED_TRACE(::testing::PrintToString(args));
    CliResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = out.file(std::string("r.") + c.format);
    EXPECT_EQ(Entry(file, "stream=sample_rate"), c.rate);
    if (*c.bitrate) {
      EXPECT_EQ(Entry(file, "stream=bit_rate"), c.bitrate);
    }
    EXPECT_NEAR(Seconds(file), 2.6, 1.2) << "the same speech at any rate";
  }
  for (const char* bad : {"--rate=8000", "--rate=48000", "--bitrate=400", "--subtitles=ass"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunCli({"tts", bad, src.file("r.txt")}).exitCode, 2);
  }
}

TEST(CliSpeechFiles, ChaptersGoIntoNumberedFilesWithTheirOwnTagsAndCues) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> titles;  // one per part
  } cases[] = {
      {"zh", "第一章 开始\n\n今天天气很好。公园里有很多人。\n\n第二章 回家\n\n晚上我们回家吃饭。\n", {"第一章 开始", "第二章 回家"}},
      {"en", "A few words before the first chapter.\n\nChapter 1\n\nIt begins here. It goes on.\n\n# Chapter Two: the end\n\nIt ends.\n",
       {"en 01", "Chapter 1", "# Chapter Two: the end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir src, whole, out;
    const std::string text = src.file(std::string(c.name) + ".txt");
    WriteFile(text, c.text);
    ASSERT_EQ(RunCli({"tts", "--service", "local", "--quiet", "--out", whole.path(), text}).exitCode, 0);
    CliResult r = RunCli({"tts", "--service", "local", "--json", "--split-chapters", "--subtitles", "srt", "--out",
                          out.path(), text});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> expected;
    for (size_t i = 1; i <= c.titles.size(); ++i)
      for (const char* ext : {".mp3", ".srt"}) expected.push_back(std::string(c.name) + "_0" + std::to_string(i) + ext);
    ASSERT_EQ(FilesIn(out.path()), expected);
    EXPECT_NE(r.out.find(out.file(std::string(c.name) + "_01.mp3")), std::string::npos) << r.out;
    double total = 0;
    for (size_t i = 0; i < c.titles.size(); ++i) {
      SCOPED_TRACE(i);
      const std::string stem = out.file(std::string(c.name) + "_0" + std::to_string(i + 1));
      EXPECT_EQ(Entry(stem + ".mp3", "format_tags=title"), c.titles[i]);
      EXPECT_EQ(Entry(stem + ".mp3", "format_tags=album"), c.name);
      EXPECT_EQ(Entry(stem + ".mp3", "format_tags=track"), std::to_string(i + 1) + "/" + std::to_string(c.titles.size()));
      const std::vector<Cue> cues = CueTimes(stem + ".srt");
      ASSERT_FALSE(cues.empty());
      EXPECT_LT(cues.front().start, kCueSlack) << "a part's cues are timed from its own start";
      EXPECT_NEAR(cues.back().end, Seconds(stem + ".mp3"), kCueSlack);
      const std::vector<std::string> texts = CueTexts(stem + ".srt");
      if (c.titles[i].find(' ') != std::string::npos && c.titles[i].find(" 0") == std::string::npos) {
        EXPECT_EQ(texts.front(), c.titles[i]) << "a chapter opens with its heading";
      }
      total += Seconds(stem + ".mp3");
    }
    // A heading spoken on its own has a pause of its own after it, where
    // the engine would make one inside a text, and none before it.
    EXPECT_NEAR(total, Seconds(whole.file(std::string(c.name) + ".mp3")), 0.5 * c.titles.size()) << "no speech lost";
  }
}

TEST(CliSpeechFiles, TheSettingsPatternNamesFurtherHeadings) {
  TempDir src, out;
  WriteFile(src.file("own.ini"), "[App]\nChapterPattern=^(Prologue|Epilogue)$\n");
  WriteFile(src.file("broken.ini"), "[App]\nChapterPattern=([\n");
  WriteFile(src.file("s.txt"), "Prologue\n\nIt starts.\n\nEpilogue\n\nIt ends. Epilogue\n");
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--settings", src.file("own.ini"), "--split-chapters",
                        "--out", out.path(), src.file("s.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(FilesIn(out.path()), (std::vector<std::string>{"s_01.mp3", "s_02.mp3"}));
  EXPECT_EQ(Entry(out.file("s_01.mp3"), "format_tags=title"), "Prologue");
  EXPECT_EQ(Entry(out.file("s_02.mp3"), "format_tags=title"), "Epilogue");

  TempDir plain;
  CliResult broken = RunCli({"tts", "--service", "local", "--settings", src.file("broken.ini"), "--split-chapters",
                             "--out", plain.path(), src.file("s.txt")});
  ASSERT_EQ(broken.exitCode, 0) << broken.err;
  EXPECT_NE(broken.err.find("warning: ChapterPattern in the settings is not a valid pattern"), std::string::npos)
      << broken.err;
  EXPECT_EQ(FilesIn(plain.path()), (std::vector<std::string>{"s.mp3"})) << "no heading, one file as it was";
}

TEST(CliSpeechFiles, SplitMinutesCutsBetweenSentences) {
  TempDir src, out;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "This is sentence number " + std::to_string(i) + " of a long text. ";
  WriteFile(src.file("long.txt"), text);
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--format", "wav", "--split-minutes", "1", "--subtitles",
                        "vtt", "--out", out.path(), src.file("long.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> files = FilesIn(out.path());
  ASSERT_GE(files.size(), 4u) << "more than a minute of speech makes two parts at least";
  size_t sentences = 0;
  for (size_t i = 0; i + 1 < files.size(); i += 2) {
    SCOPED_TRACE(files[i]);
    const std::string wav = out.file(files[i + 1]);
    ASSERT_EQ(vl::BaseNameOf(files[i]), vl::BaseNameOf(files[i + 1]));
    const double seconds = Seconds(wav);
    if (i + 2 < files.size()) {
      EXPECT_GE(seconds, 60.0);
      EXPECT_LT(seconds, 75.0) << "cut at the first sentence after the minute";
    }
    const std::vector<std::string> cues = CueTexts(out.file(files[i]));
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues.front().rfind("This is sentence number " + std::to_string(sentences) + " ", 0), 0u)
        << "a part starts with a whole sentence";
    sentences += cues.size();
  }
  EXPECT_EQ(sentences, 40u);
}

#ifdef VL_TEST_MODELS_DIR
TEST(CliSpeechFiles, ANeuralVoiceKeepsItsOwnRate) {
  const std::string models = VL_TEST_MODELS_DIR;
  if (vltest::FilesIn(models + "/en_US-ljspeech-medium").empty())
    GTEST_SKIP() << "no en_US-ljspeech-medium in " << models << " (the neural voice test fetches it)";
  TempDir src, out;
  WriteFile(src.file("n.txt"), "A neural voice speaks this line. It keeps its own rate.");
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--models", models, "--format", "wav", "--subtitles",
                        "srt", "--out", out.path(), src.file("n.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Entry(out.file("n.wav"), "stream=sample_rate"), "22050");
  const std::vector<Cue> cues = CueTimes(out.file("n.srt"));
  ASSERT_EQ(cues.size(), 2u);
  // The voice pauses briefly between its sentences.
  EXPECT_LE(Nearest(SpeechStarts(out.file("n.wav"), "0.1"), cues[1].start), kCueSlack);
}
#endif

}  // namespace
