// The command line's own pieces: the progress line, JSON quoting, and the
// option values handed to the dispatcher.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_options.h"
#include "cli/progress_bar.h"
#include "cli/batch_report.h"
#include "cli/display_text.h"
#include "cli/terminal_sink.h"

namespace {

TEST(ProgressLine, DurationsAndEstimates) {
  EXPECT_EQ(vlcli::FormatDuration(std::chrono::seconds(0)), "00:00");
  EXPECT_EQ(vlcli::FormatDuration(std::chrono::seconds(75)), "01:15");
  EXPECT_EQ(vlcli::FormatDuration(std::chrono::seconds(3725)), "1:02:05");
  EXPECT_EQ(vlcli::FormatDuration(std::chrono::seconds(-3)), "00:00");

  FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  vlcli::ProgressBar bar(sink, 4);
  bar.StartFile("first.txt");
  const auto start = vlcli::ProgressBar::Clock::now();
  EXPECT_NE(bar.Line(start).find("ETA --:--"), std::string::npos) << "no estimate before any progress";
  bar.SetPercent(50);
  const std::string half = bar.Line(start + std::chrono::seconds(10));
  EXPECT_EQ(half.rfind(" 50% [##########----------] first.txt  00:10 ETA 00:10 | 1/4  12%", 0), 0u) << half;
  bar.FinishFile();
  bar.StartFile("second.txt");
  bar.SetPercent(100);
  const std::string line = bar.Line(vlcli::ProgressBar::Clock::now());
  EXPECT_NE(line.find("| 2/4  50%"), std::string::npos) << line;
  std::fclose(sink);
}

TEST(JsonQuote, EscapesWhatJsonNeedsAndKeepsUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {std::string("\x01", 1), "\"\\u0001\""},
      {"中文.txt", "\"中文.txt\""},
      // Bytes that are not UTF-8 would make the whole line invalid JSON.
      {"caf\xE9.txt", "\"caf\xEF\xBF\xBD.txt\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},      // overlong '/'
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // cut short
      {"\x7F", "\"\\u007f\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlcli::JsonQuote(c.in), c.out) << c.in;
    EXPECT_TRUE(vlcli::IsValidUtf8(vlcli::JsonQuote(c.in))) << c.in;
  }
  EXPECT_FALSE(vlcli::IsValidUtf8("caf\xE9"));
  EXPECT_TRUE(vlcli::IsValidUtf8("中文"));
  EXPECT_EQ(vlcli::Base64Of("caf\xE9"), "Y2Fm6Q==");
}

TEST(TerminalNames, ControlCharactersAndForeignBytesAreShownEscaped) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"中文.txt", "中文.txt"},
      {"\x1b]0;owned\x07.txt", "\\x1b]0;owned\\x07.txt"},  // would set the window title
      {"\x1b[2J.txt", "\\x1b[2J.txt"},                     // would clear the screen
      {"two\nlines\r.txt", "two\\nlines\\r.txt"},
      {"\xC2\x9B" "31m.txt", "\\u009b31m.txt"},              // the C1 form of ESC [
      {"caf\xE9.txt", "caf\\xe9.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(vlcli::ShownOnTerminal(c.in), c.shown);
}

// The closing line of a stop tells what happened to the file in progress
// and how many were not started; every file without a line gets one.
TEST(StopReport, OneClosingLineThatMatchesTheFilesLines) {
  const auto ok = [] {
    vl::ItemOutcome o;
    o.ok = true;
    o.outputPath = "/out/x.mp3";
    return o;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, vl::ItemOutcome>> before;  // lines the jobs printed
    std::string closing;
    int notStartedLines;
  } cases[] = {
      {"stopped while probing", {}, "stopped before any file was started; 3 files were not started", 3},
      {"in progress lost",
       {{"a.txt", ok()}, {"b.txt", vl::ItemOutcome::Failed("stopped before the file was finished")}},
       "stopped: the file in progress was not written; 1 file was not started", 1},
      {"in progress finished", {{"a.txt", ok()}}, "stopped after the file in progress was finished; 2 files were not started", 2},
      {"all done", {{"a.txt", ok()}, {"b.txt", ok()}, {"c.txt", ok()}}, "stopped after the last file was finished", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    vlcli::SinkOptions options;
    options.json = true;
    vlcli::TerminalSink sink(options, {}, out, err);
    for (const auto& line : c.before) sink.ReportItem(line.first, line.second);
    vlcli::ReportStop({"a.txt", "b.txt", "c.txt"}, false, sink, err);
    auto text = [](FILE* f) {
      std::fflush(f);
      std::rewind(f);
      std::string all;
      for (int ch; (ch = std::fgetc(f)) != EOF;) all += static_cast<char>(ch);
      return all;
    };
    const std::string json = text(out), messages = text(err);
    size_t notStarted = 0, lines = 0;
    for (size_t at = 0; (at = json.find("\"error\":\"not started: stopped\"", at)) != std::string::npos; ++at) ++notStarted;
    for (char ch : json) lines += ch == '\n';
    EXPECT_EQ(notStarted, static_cast<size_t>(c.notStartedLines)) << json;
    EXPECT_EQ(lines, 4u) << "every named file has exactly one line, then the summary:\n" << json;
    EXPECT_EQ(json.substr(json.rfind('\n', json.size() - 2) + 1).rfind("{\"summary\":true,", 0), 0u) << json;
    EXPECT_EQ(messages.substr(messages.rfind('\n', messages.size() - 2) + 1), c.closing + "\n") << messages;
    std::fclose(out);
    std::fclose(err);
  }
}

// A recording's row passes its decode share in a moment; the estimate then
// comes from the recognition's own pace, not from the time spent decoding.
TEST(ProgressLine, TheEstimateFollowsTheSecondStagesRate) {
  FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  struct Case {
    int files;
    const char* shown;  // at 54 %, 60 s after the start
  } cases[] = {
      // 50 points in the 50 s since the recognition's first report: 46 s left.
      {1, "ETA 00:46 | 1/1  54% ETA 00:46"},
      // The two files to come are guessed to take as long as this one, 106 s.
      {3, "ETA 00:46 | 1/3  18% ETA 04:18"},
  };
  for (const Case& c : cases) {
    vlcli::ProgressBar bar(sink, c.files, 2);
    bar.StartFile("long.wav");
    const auto t0 = vlcli::ProgressBar::Clock::now();
    bar.SetPercent(2, t0);  // the decode's end; 10 s of conversions follow
    bar.SetPercent(4, t0 + std::chrono::seconds(10));
    const std::string early = bar.Line(t0 + std::chrono::seconds(11));
    EXPECT_NE(early.find("ETA --:-- |"), std::string::npos) << "no pace known yet: " << early;
    bar.SetPercent(54, t0 + std::chrono::seconds(60));
    const std::string line = bar.Line(t0 + std::chrono::seconds(60));
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
  }
  std::fclose(sink);
}

// Recognised text is shown as it comes only when asked (stdout is a
// terminal), one trimmed line per piece, and never in JSON.
TEST(LiveText, OneLinePerPieceOnlyForATerminal) {
  struct Case {
    bool live, json;
    std::string shown;
  } cases[] = {{true, false, "hello world\nsecond  piece\n"}, {false, false, ""}, {true, true, ""}};
  for (const Case& c : cases) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    vlcli::SinkOptions options;
    options.liveText = c.live;
    options.json = c.json;
    vlcli::TerminalSink sink(options, {}, out, err);
    sink.OnItemText(0, "  hello world \n");
    sink.OnItemText(0, " \n ");
    sink.OnItemText(0, "second\n piece");
    std::fflush(out);
    std::rewind(out);
    std::string all;
    for (int ch; (ch = std::fgetc(out)) != EOF;) all += static_cast<char>(ch);
    EXPECT_EQ(all, c.shown) << c.live << c.json;
    std::fclose(out);
    std::fclose(err);
  }
}

// Each short option gives what its long one gives (declaring them all at
// once already fails when two share a name).
TEST(CliOptionsParse, ShortOptionsMeanTheirLongOnes) {
  auto parse = [](const std::string& line) {
    CLI::App app;
    vlcli::CliOptions o;
    vlcli::DeclareOptions(app, o);
    app.parse(line, false);
    vlcli::ResolveCommand(app, o);
    return o;
  };
  struct Case {
    const char* shortForm;
    const char* longForm;
  } cases[] = {
      {"tts -f wav -v 2 -o out -q a.txt", "tts --format wav --voice 2 --out out --quiet a.txt"},
      {"stt -f srt -l en -j 3 -o out -q a.wav", "stt --format srt --language en --jobs 3 --out out --quiet a.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortForm);
    const vlcli::CliOptions s = parse(c.shortForm), l = parse(c.longForm);
    EXPECT_EQ(s.command, l.command);
    EXPECT_EQ(s.audioFormat, l.audioFormat);
    EXPECT_EQ(s.textFormat, l.textFormat);
    EXPECT_EQ(s.voice, l.voice);
    EXPECT_EQ(s.language, l.language);
    EXPECT_EQ(s.jobs, l.jobs);
    EXPECT_EQ(s.outFolder, "out");
    EXPECT_EQ(s.outFolder, l.outFolder);
    EXPECT_TRUE(s.quiet);
    EXPECT_EQ(s.paths, l.paths);
  }
  EXPECT_EQ(parse("tts -v 2 a.txt").voice, 2);
  EXPECT_THROW(parse("tts -v 4 a.txt"), CLI::ValidationError) << "the CLI's voices are 0..3";
}

}  // namespace
