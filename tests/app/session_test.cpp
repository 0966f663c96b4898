// The session every front end builds: settings read once from the file it
// is given, the engine chosen once (and refused when it cannot work), and
// a whole conversion whose intermediates stay in the run folder.
#include "app/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jobs/command_codes.h"
#include "model/prompter.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/jobs/recording_window_sink.h"

namespace {

using vltest::FilesIn;
using vltest::TempDir;
using vltest::WriteFile;

// Answers each prompt with cancel, so a test never waits for a user.
class NoPrompts : public vl::IPrompter {
 public:
  int ShowTip(const vl::TipText&) override { return vl::kTipCancel; }
};

// True for a folder as well as a file; the tests ask it about both.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The order of the members matters: settings is built from dir, so dir comes first. Each test
// keeps its session in a local variable, which is destroyed before the sink and prompts it was
// opened with.
class SessionTest : public ::testing::Test {
 protected:
  // Writes the settings text to the file first and loads it back, so each test goes through the
  // real parsing. A null result with text in error is how a refusal shows.
  std::unique_ptr<vl::Session> Open(const std::string& settingsText, const std::string& override,
                                    std::string* error) {
    WriteFile(settings, settingsText);
    return vl::Session::Open(vl::LoadAppConfig(settings, override), sink, prompts, error);
  }
  TempDir dir, out;
  std::string settings = dir.file("config.ini");
  vltest::RecordingWindowSink sink;
  NoPrompts prompts;
};

// Walks a table of settings and overrides. With auto the keys decide: present means cloud, absent
// means local. An explicit cloud without both keys is refused, whether it comes from the file or
// from the override.
TEST_F(SessionTest, TheEngineSettingIsHonouredAndACloudWithoutKeysRefused) {
  const std::string keys = "APIKey=k\nSecretKey=s\nTokenUrl=http://127.0.0.1:9\n";
  // local is looked at only when opens is true; in the refused rows it is just a filler.
  struct Case {
    std::string settings, override;
    bool opens, local;
  } cases[] = {
      {"[App]\nEngine=local\n" + keys, "", true, true},  // keys set, still local
      {"[App]\nEngine=cloud\n", "", false, false},
      {"[App]\nEngine=cloud\nAPIKey=k\n", "", false, false},
      {"[App]\nEngine=auto\n", "cloud", false, false},
      {"[App]\nEngine=cloud\n" + keys, "local", true, true},  // given on the command line: wins
      {"[App]\nEngine=auto\n" + keys, "", true, false},
      {"[App]\nEngine=auto\n", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings + " override=" + c.override);
    std::string error;
    std::unique_ptr<vl::Session> session = Open(c.settings, c.override, &error);
    ASSERT_EQ(session != nullptr, c.opens) << error;
    if (!c.opens) {
      // The message must name the settings file actually used, so the user knows where to put the
      // keys.
      EXPECT_EQ(error, "cloud service chosen but no APIKey/SecretKey set in " + settings);
      continue;
    }
    EXPECT_EQ(session->LocalEngine(), c.local);
    const std::vector<std::string> languages =
        c.local ? std::vector<std::string>{"en"} : std::vector<std::string>{"zh", "en"};
    EXPECT_EQ(session->RecognitionLanguages(), languages);
    EXPECT_NE(session->EngineDescription().find(c.local ? "local" : "cloud"), std::string::npos);
  }
}

// The two files disagree on purpose. Seven seconds shows that the given file was read, and
// recognitionJobs at 0 shows that the 3 in the user's file did not leak in for a key the given
// file leaves out. The last check loads with an empty path, which does fall back to the user's
// file and its 999.
TEST_F(SessionTest, SettingsComeFromTheFileGivenNotTheUsersOwn) {
  vl::EnsureDataFolders();
  WriteFile(vl::GetProgramDataFolder() + "config.ini", "[App]\nHelperTimeout=999\nRecognitionJobs=3\n");
  WriteFile(settings, "[App]\nHelperTimeout=7\n");
  const vl::AppConfig given = vl::LoadAppConfig(settings);
  EXPECT_EQ(given.HelperTimeout(), std::chrono::seconds(7));
  EXPECT_EQ(given.user.recognitionJobs, 0);
  EXPECT_EQ(given.settingsPath, settings);
  EXPECT_TRUE(given.warning.empty()) << given.warning;
  EXPECT_EQ(vl::LoadAppConfig("").HelperTimeout(), std::chrono::seconds(999));
}

TEST_F(SessionTest, SameNamedTextsAndTypedTextEachGetTheirOwnOutputAndTheRunFolderGoes) {
  // Two folders are needed for two inputs with the same file name, which then compete for same.wav
  // in one output folder.
  std::filesystem::create_directories(dir.file("one"));
  std::filesystem::create_directories(dir.file("two"));
  WriteFile(dir.file("one/same.txt"), "Short.");
  // The texts differ in length so that the sizes of the outputs can later tell which text went
  // into which file.
  WriteFile(dir.file("two/same.txt"), "A much longer text than the other one, spoken for several seconds.");
  WriteFile(dir.file("report.docx"), "not really a document");
  std::string error;
  std::unique_ptr<vl::Session> session = Open("[App]\nEngine=local\n", "", &error);
  ASSERT_TRUE(session) << error;
  const std::string run = session->RunFolder();
  ASSERT_TRUE(Exists(run));

  ASSERT_TRUE(session->AddPath(dir.file("one/same.txt"), vl::ConversionMode::kTextToSpeech));
  ASSERT_TRUE(session->AddPath(dir.file("two/same.txt"), vl::ConversionMode::kTextToSpeech));
  ASSERT_TRUE(session->AddPath(dir.file("report.docx"), vl::ConversionMode::kTextToSpeech));
  // A document's text copy is an intermediate: in the run folder, private.
  const std::string copy = session->Item(2).workPath;
  EXPECT_EQ(copy.rfind(run, 0), 0u) << copy;
  struct stat st;
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Removing the last row leaves the two texts as rows 0 and 1, and takes the document's copy with
  // it.
  session->RemoveRow(2);
  EXPECT_FALSE(Exists(copy));

  vl::ConversionSettings s;
  s.mode = vl::ConversionMode::kTextToSpeech;
  s.outputKind = vl::FormatCode::kWav;
  ASSERT_TRUE(session->SetSettings(s));
  session->ProbeAll();
  // Commands finish in the background, so each step waits for the end of the one before; the list
  // is converted only once its probe is done.
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kProbe));
  session->SetOutputFolder(out.path());
  session->ConvertList();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertList, 1, std::chrono::seconds(60)));
  ASSERT_TRUE(session->ConvertText("Typed words.", out.path()));
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertText, 1, std::chrono::seconds(60)));
  ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(10)));

  // The events arrive in the order of the work: the two rows of the list, then the typed text. The
  // second row finds same.wav taken and gets the _convert suffix.
  const auto done = sink.Events(vl::MSG_ITEM_DONE);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].item.outputPath, out.file("same.wav")) << done[0].item.error;
  EXPECT_EQ(done[1].item.outputPath, out.file("same_convert.wav")) << done[1].item.error;
  EXPECT_EQ(done[2].item.outputPath, out.file("vlconverter.wav")) << done[2].item.error;
  EXPECT_EQ(session->TypedTextOutput(), out.file("vlconverter.wav"));
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"same.wav", "same_convert.wav", "vlconverter.wav"}));
  EXPECT_LT(vl::RegularFileBytes(out.file("same.wav")), vl::RegularFileBytes(out.file("same_convert.wav")))
      << "each output holds its own text";
  EXPECT_EQ(session->Item(0).outputPath, out.file("same.wav"));

  // Try-listen files are intermediates too: in the run folder.
  session->PreviewItem(1);
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kPreviewItem, 1, std::chrono::seconds(60)));
  EXPECT_EQ(session->Item(1).previewPath.rfind(run, 0), 0u) << session->Item(1).previewPath;
  // With true as the last argument and no folder this is a try-listen, not a conversion. The wait
  // below asks for 2 because one typed command has already ended.
  ASSERT_TRUE(session->ConvertText("Typed words.", "", true));
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertText, 2, std::chrono::seconds(60)));
  EXPECT_EQ(session->TypedTextOutput().rfind(run, 0), 0u) << session->TypedTextOutput();
  EXPECT_TRUE(Exists(session->TypedTextOutput()));
  EXPECT_EQ(FilesIn(out.path()).size(), 3u) << "previews never land in the output folder";

  // Destroying the session has to take the run folder with it, previews included.
  session.reset();
  EXPECT_FALSE(Exists(run));
}

// Each typed conversion and typed try-listen hands its text over in a file
// of the run folder; the file goes once its command has ended, never while
// a command still reads it, and only the newest typed try-listen WAV stays.
TEST_F(SessionTest, TypedTextFilesGoOnceTheirCommandsHaveEnded) {
  std::string error;
  std::unique_ptr<vl::Session> session = Open("[App]\nEngine=local\n", "", &error);
  ASSERT_TRUE(session) << error;
  const std::string run = session->RunFolder();
  vl::ConversionSettings s;
  s.mode = vl::ConversionMode::kTextToSpeech;
  s.outputKind = vl::FormatCode::kWav;
  ASSERT_TRUE(session->SetSettings(s));
  // Counts the files that hand typed text to a command, known by their vledit prefix.
  auto typedTexts = [&] {
    int n = 0;
    for (const std::string& name : FilesIn(run)) n += name.rfind("vledit", 0) == 0 ? 1 : 0;
    return n;
  };
  // Gives full paths, so the result can be compared directly with TypedTextOutput().
  auto wavsInRun = [&] {
    std::vector<std::string> wavs;
    for (const std::string& name : FilesIn(run))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) wavs.push_back(run + name);
    return wavs;
  };

  // The second text is handed over while the first command still runs and
  // is read only after the first has ended.
  std::string first;
  // Twelve repeats keep the first command busy long enough for the second text to be handed over
  // while it runs.
  for (int i = 0; i < 12; ++i) first += "This sentence is spoken slowly and at length. ";
  ASSERT_TRUE(session->ConvertText(first, out.path()));
  ASSERT_TRUE(session->ConvertText("Short.", out.path()));
  // Waits for the second end, so both commands are over before the files are counted.
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertText, 2, std::chrono::seconds(90)));
  ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(10)));
  const auto done = sink.Events(vl::MSG_ITEM_DONE);
  ASSERT_EQ(done.size(), 2u);
  for (const auto& d : done) EXPECT_TRUE(d.item.ok) << d.item.error;
  ASSERT_EQ(FilesIn(out.path()), (std::vector<std::string>{"vlconverter.wav", "vlconverter_convert.wav"}));
  // The long text was given first and must be in the first file; a mix-up of the two handover
  // files would turn the sizes round.
  EXPECT_GT(vl::RegularFileBytes(out.file("vlconverter.wav")), vl::RegularFileBytes(out.file("vlconverter_convert.wav")))
      << "each output holds its own text";
  EXPECT_EQ(typedTexts(), 0);

  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(session->ConvertText("Typed words.", "", true));
    // Two conversions have ended before this loop, so round 1 waits for the third end, round 2 for
    // the fourth and round 3 for the fifth.
    ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertText, 2 + i, std::chrono::seconds(60)));
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(typedTexts(), 0);
    // An exact match with one path checks two things in each round: the earlier WAV is gone and
    // the newest is still there to be played.
    EXPECT_EQ(wavsInRun(), std::vector<std::string>{session->TypedTextOutput()}) << "the newest try-listen only";
  }
  // Still the two files from the conversions above, after three rounds of sweeping in the run
  // folder.
  EXPECT_EQ(FilesIn(out.path()).size(), 2u) << "a conversion's output is never swept";
}

}  // namespace
