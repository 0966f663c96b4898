// vocalith-cli batches as a user reruns and scripts them: a rerun that
// finishes a stopped batch, an output folder that keeps the named folders'
// layout, text from standard input, the closing summary, --version and the
// defaults in --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/version.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"

namespace {

using namespace std::chrono_literals;
using vltest::CliProcess;
using vltest::CliResult;
using vltest::FilesIn;
using vltest::RunCli;
using vltest::TempDir;
using vltest::WriteFile;

// The last line of a text (without its '\n').
std::string LastLine(const std::string& text) {
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end ? end - 1 : 0);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

class CliBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::EnsureDataFolders();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(dir.file(name), std::string("Text ") + name);
  }
  std::vector<std::string> Tts(std::vector<std::string> extra) {
    std::vector<std::string> args = {"tts", "--service", "local", "--format", "wav", "--out", out.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  TempDir dir, out;
};

// A stopped batch left a.wav; the rerun with --skip-existing converts only
// what is missing and says which it left alone. Without the flag a rerun
// still never overwrites: it picks the next free name.
TEST_F(CliBatchTest, SkipExistingFinishesAStoppedBatchAndTheDefaultStillPicksAFreeName) {
  ASSERT_EQ(RunCli(Tts({"--quiet", dir.file("a.txt")})).exitCode, 0);
  const std::string before = vltest::ReadFile(out.file("a.wav"));

  CliResult rerun = RunCli(Tts({"--skip-existing", "--json", dir.path()}));
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  const auto lines = vltest::FileJsonLines(rerun.out);
  ASSERT_EQ(lines.size(), 3u) << rerun.out;
  EXPECT_EQ(lines[0], "{\"source\":\"" + dir.file("a.txt") + "\",\"output\":\"" + out.file("a.wav") +
                          "\",\"ok\":true,\"error\":\"\",\"partial\":false,\"skipped\":true}");
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(lines[i].find("skipped"), std::string::npos) << lines[i];
  EXPECT_EQ(LastLine(rerun.out).rfind("{\"summary\":true,\"converted\":2,\"failed\":0,\"skipped\":1,\"seconds\":", 0), 0u)
      << rerun.out;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_EQ(vltest::ReadFile(out.file("a.wav")), before) << "a skipped output is left as it was";

  CliResult words = RunCli(Tts({"--skip-existing", dir.file("b.txt")}));
  ASSERT_EQ(words.exitCode, 0) << words.err;
  EXPECT_NE(words.err.find("skipped: " + dir.file("b.txt") + ": " + out.file("b.wav") + " already exists\n"),
            std::string::npos)
      << words.err;

  CliResult plain = RunCli(Tts({"--quiet", dir.file("a.txt")}));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.wav", "a_convert.wav", "b.wav", "c.wav"}));
}

// Same-named files in sub-folders keep apart in the output folder, in the
// same layout; a file named by itself goes to the top.
TEST_F(CliBatchTest, OutKeepsTheLayoutOfTheNamedFolders) {
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/a");
  std::filesystem::create_directories(tree + "/b/deeper");
  WriteFile(tree + "/a/notes.txt", "First notes.");
  WriteFile(tree + "/b/notes.txt", "Second notes.");
  WriteFile(tree + "/b/deeper/notes.txt", "Third notes.");
  WriteFile(tree + "/top.txt", "Top.");
  CliResult r = RunCli(Tts({"--quiet", tree + "/", dir.file("a.txt")}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a", "a.wav", "b", "top.wav"}));
  EXPECT_EQ(FilesIn(out.file("a")), std::vector<std::string>{"notes.wav"});
  EXPECT_EQ(FilesIn(out.file("b")), (std::vector<std::string>{"deeper", "notes.wav"}));
  EXPECT_EQ(FilesIn(out.file("b/deeper")), std::vector<std::string>{"notes.wav"});
  EXPECT_NE(vltest::ReadFile(out.file("a/notes.wav")), vltest::ReadFile(out.file("b/notes.wav")));

  // Next to each source without --out, as before.
  CliResult beside = RunCli({"tts", "--service", "local", "--format", "wav", "--quiet", tree});
  ASSERT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(FilesIn(tree + "/a"), (std::vector<std::string>{"notes.txt", "notes.wav"}));
}

// "-" reads the text from standard input; typed text and standard input are
// written as speech.<ext> in --out, else in the folder the command runs in.
TEST_F(CliBatchTest, StandardInputAndTypedTextBecomeSpeechInTheCurrentFolder) {
  const std::string input = dir.file("input.txt");
  WriteFile(input, "Words from a pipe.\n");
  TempDir here;
  {
    CliProcess cli({"tts", "--service", "local", "-f", "wav", "-q", "-"}, "", input, here.path());
    CliResult r = cli.Wait(2min);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(here.path()), std::vector<std::string>{"speech.wav"});
  }
  CliResult typed = RunCli(Tts({"--text", "Typed words."}));
  ASSERT_EQ(typed.exitCode, 0) << typed.err;
  EXPECT_EQ(typed.out, "typed text -> " + out.file("speech.wav") + "\n");

  const std::string empty = dir.file("empty.txt");
  WriteFile(empty, " \n");
  struct Case {
    std::vector<std::string> args;
    std::string input, says;
  } refused[] = {
      {{"tts", "-", "-"}, input, "can be named once"},
      {{"tts", "--text", "Words.", "-"}, input, "not both"},
      {{"tts", "-"}, empty, "standard input is empty"},
  };
  for (const Case& c : refused) {
    CliProcess cli(c.args, "", c.input);
    CliResult r = cli.Wait(2min);
    EXPECT_EQ(r.exitCode, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// The run ends with one line on stderr (or one JSON object on stdout) that
// counts what happened, and the exit code still says whether all went well.
TEST_F(CliBatchTest, TheClosingSummaryCountsConvertedFailedAndSkipped) {
  ASSERT_EQ(RunCli(Tts({"--quiet", dir.file("c.txt")})).exitCode, 0);
  WriteFile(dir.file("empty.txt"), "");
  CliResult r = RunCli(Tts({"--skip-existing", dir.file("a.txt"), dir.file("empty.txt"), dir.file("c.txt")}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(std::regex_match(LastLine(r.err), std::regex("done: 1 converted, 1 failed, 1 skipped in \\d\\d:\\d\\d")))
      << r.err;
  CliResult quiet = RunCli(Tts({"--quiet", dir.file("b.txt")}));
  EXPECT_EQ(quiet.err, "") << "--quiet prints only errors";
}

TEST_F(CliBatchTest, VersionAndTheDefaultsInTheHelp) {
  CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("vocalith-cli ") + vl::kProgramVersion + "\n");
  CliResult tts = RunCli({"tts", "--help"});
  EXPECT_EQ(tts.exitCode, 0);
  for (const char* shown : {"-f,--format TEXT:{mp3,wav,amr}=mp3", "-v,--voice INT:INT in [0 - 3]=0",
                            "--speed INT:INT in [0 - 9]=5", "-o,--out", "--skip-existing", "-q,--quiet"})
    EXPECT_NE(tts.out.find(shown), std::string::npos) << shown << "\n" << tts.out;
  CliResult stt = RunCli({"stt", "--help"});
  for (const char* shown : {"-f,--format TEXT:{txt,doc,docx,srt,vtt,json,tsv,lrc}=txt", "-l,--language", "-j,--jobs"})
    EXPECT_NE(stt.out.find(shown), std::string::npos) << shown << "\n" << stt.out;
}

}  // namespace
