// vocalith-cli on full disks: the data folder (and so the run folder) or the
// output folder on a small tmpfs of the test's own. The disk is named as
// full, with the sizes where they are known; the local engine never shows
// the network notice; a document never vanishes from the batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/common/small_disk.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"

namespace {

using vltest::CliResult;
using vltest::RunCli;
using vltest::SmallDisk;

const char kNetworkNotice[] = "当前网络不稳定";

std::string English(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "This is a rather long sentence that keeps the engine busy. ";
  return text;
}

class CliDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text = dir.file("long.txt");
    vltest::WriteFile(text, English(20));  // about 1 MB of speech
  }
  vltest::TempDir dir, out;
  std::string text;
};

// The run folder on a disk too small for the speech: refused before any
// synthesis (the estimate), or as soon as the rate so far shows the rest
// cannot fit; never a network failure.
TEST_F(CliDiskTest, TextToSpeechOnAFullDataDiskNamesTheDiskAndTheSizes) {
  struct Case {
    size_t diskBytes;
    std::string says;
  } cases[] = {
      {40 * 1024, " are needed, "},         // below the estimate: refused at once
      {1200 * 1024, " more are needed, "},  // above the estimate, below the need
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diskBytes);
    SmallDisk disk(c.diskBytes);
    VL_NEED_SMALL_DISK(disk);
    vltest::ScopedEnv data("XDG_DATA_HOME", disk.path());
    CliResult r = RunCli({"tts", "--service", "local", "--format", "wav", "--json", "--out", out.path(), text});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("\"error\":\"the disk holding " + disk.path() + "/Vocalith/temp/run-"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" is too full: about "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(kNetworkNotice), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("network"), std::string::npos) << r.out;
    EXPECT_TRUE(vltest::FilesIn(out.path()).empty()) << "no output, not even a part file";
    EXPECT_EQ(vltest::FilesIn(disk.path() + "/Vocalith/temp"), std::vector<std::string>{}) << "the run folder is gone";
  }
}

TEST_F(CliDiskTest, TextToSpeechIntoAFullOutputDiskNamesTheOutputDisk) {
  SmallDisk disk(64 * 1024);
  VL_NEED_SMALL_DISK(disk);
  CliResult r = RunCli({"tts", "--service", "local", "--format", "wav", "--out", disk.path(), text});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("failed: " + text + ": the disk holding " + disk.path() + " is too full: about "),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(vltest::FilesIn(disk.path()).empty());
}

TEST_F(CliDiskTest, SpeechToTextOnAFullDataDiskNamesTheDisk) {
  const std::string wav = dir.file("speech.wav");
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "5", "sine", "440"}), 0);
  SmallDisk disk(64 * 1024);
  VL_NEED_SMALL_DISK(disk);
  vltest::ScopedEnv data("XDG_DATA_HOME", disk.path());
  CliResult r = RunCli({"stt", "--service", "local", "--json", "--out", out.path(), wav});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("the disk holding " + disk.path() + "/Vocalith/temp/run-"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" is too full: about 312 KB are needed, "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no audio could be decoded"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(kNetworkNotice), std::string::npos) << r.err;
  EXPECT_TRUE(vltest::FilesIn(out.path()).empty());
}

// However few files the data disk can take, a named document is either
// converted, or reported failed with the reason, or the run is refused
// with the reason: it never vanishes with exit 0. One of the budgets leaves
// room for the run folder but not for the document's text copy.
TEST_F(CliDiskTest, ADocumentThatCannotBeListedIsReportedNotDropped) {
  const std::string docx = dir.file("letter.docx");
  vltest::WriteFile(dir.file("letter.txt"), "A short letter.");
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/build_3party", dir.file("letter.txt"), docx}), 0);
  bool copyRefused = false;
  for (int inodes = 3; inodes <= 14; ++inodes) {
    SCOPED_TRACE("inodes " + std::to_string(inodes));
    SmallDisk disk(4 << 20, false, inodes);
    VL_NEED_SMALL_DISK(disk);
    vltest::ScopedEnv data("XDG_DATA_HOME", disk.path());
    CliResult r = RunCli({"tts", "--service", "local", "--json", "--out", out.path(), docx});
    EXPECT_EQ(r.err.find(kNetworkNotice), std::string::npos) << r.err;
    if (r.exitCode == 2) {
      EXPECT_NE(r.err.find("vocalith-cli: "), std::string::npos) << r.err;
      continue;
    }
    const std::string fileLines = vltest::FileJsonText(r.out);
    ASSERT_NE(fileLines.find('\n'), std::string::npos) << "a line for the document, exit " << r.exitCode;
    EXPECT_EQ(fileLines.find('\n'), fileLines.size() - 1) << r.out;
    if (r.exitCode == 0) {
      EXPECT_NE(r.out.find("\"ok\":true"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("the disk holding " + disk.path()), std::string::npos)
        << "a failure names the full disk: " << r.out;
    if (r.out.find("the document's text copy could not be made: the disk holding ") != std::string::npos)
      copyRefused = true;
  }
  EXPECT_TRUE(copyRefused) << "some budget let the run start but not the text copy";
}

}  // namespace
