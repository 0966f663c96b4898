// The command line's own pieces: the progress line, JSON quoting, and the
// option values handed to the dispatcher.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "cli/progress_bar.h"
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
  };
  for (const Case& c : cases) EXPECT_EQ(vlcli::JsonQuote(c.in), c.out);
}

TEST(OptionValues, Formats) {
  const char* formats[] = {"mp3", "wav", "amr", "txt", "doc", "docx"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vlcli::OutputKindOf(formats[i]), i);
  EXPECT_EQ(vlcli::OutputKindOf("ogg"), -1);
}

}  // namespace
