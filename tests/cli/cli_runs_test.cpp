// vocalith-cli runs side by side and runs that end badly: same-named
// inputs from several processes into one folder, kill -9 in the middle of
// a file, two Ctrl-Cs, the engine the settings choose, and the settings
// file given with --settings reaching the document helper.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "support/paths.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"

namespace {

using namespace std::chrono_literals;
using vltest::CliProcess;
using vltest::CliResult;
using vltest::FilesIn;
using vltest::ReadFile;
using vltest::RunCli;
using vltest::TempDir;
using vltest::WriteFile;

// Recognition answers with the number of PCM bytes it was sent, so a
// transcript tells which recording it came from.
class LengthBackend : public vl::ScriptedBackend {
 public:
  vl::ServiceReply Recognize(const vl::ServiceRequest& req) override {
    vl::ScriptedBackend::Recognize(req);  // recorded like any request
    vl::ServiceReply reply;
    reply.body = "{\"err_no\":0,\"result\":[\"bytes " + std::to_string(req.speech.size()) + "\"]}";
    return reply;
  }
};

void Tone(const std::string& path, double seconds) {
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth",
                             std::to_string(seconds), "sine", "440", "vol", "0.5"}),
            0);
}

// "source -> output" lines of a run, by source ("typed text" for --text).
std::map<std::string, std::string> OutputsOf(const std::string& out) {
  std::map<std::string, std::string> outputs;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = out.substr(start, nl - start);
    const size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) outputs[line.substr(0, arrow)] = line.substr(arrow + 4);
  }
  return outputs;
}

std::vector<std::string> RunFolders() {
  std::vector<std::string> found;
  for (const std::string& name : FilesIn(vl::GetTempFolder()))
    if (name.rfind("run-", 0) == 0) found.push_back(name);
  return found;
}

std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FilesIn(folder))
    if (name[0] == '.') found.push_back(name);
  return found;
}

std::vector<std::string> Visible(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FilesIn(folder))
    if (name[0] != '.') found.push_back(name);
  return found;
}

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::string LongText(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "This is a rather long sentence that keeps the engine busy. ";
  return text;
}

class CliRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::EnsureDataFolders();
    backend = std::make_shared<LengthBackend>();
    server = std::make_unique<vl::SpeechServer>(backend);
    vl::SpeechServerOptions options;
    options.workerThreads = 8;
    ASSERT_TRUE(server->Start(options));
    base = "http://127.0.0.1:" + std::to_string(server->port());
    urls = "TokenUrl=" + base + "\nSynthesisUrl=" + base + "\nRecognitionUrl=" + base + "\n";
    keys = "AppID=1\nAPIKey=test-key\nSecretKey=test-secret\n";
    settings = dir.file("config.ini");
  }
  void TearDown() override { server->Stop(); }

  std::shared_ptr<LengthBackend> backend;
  std::unique_ptr<vl::SpeechServer> server;
  std::string base, urls, keys, settings;
  TempDir dir, out;
};

TEST_F(CliRunsTest, TheEngineSettingDecidesAndTheCommandLineOverridesOnlyWhenGiven) {
  WriteFile(dir.file("note.txt"), "This text must not leave the machine.");
  WriteFile(settings, "[App]\nEngine=local\n" + keys + urls);
  CliResult local = RunCli({"tts", "--settings", settings, "--out", out.path(), dir.file("note.txt")});
  ASSERT_EQ(local.exitCode, 0) << local.err;
  EXPECT_NE(local.err.find("using the local engine"), std::string::npos) << local.err;
  EXPECT_TRUE(backend->Requests().empty()) << "keys set, Engine=local: nothing sent";

  CliResult cloud = RunCli({"tts", "--service", "cloud", "--settings", settings, "--out", out.path(),
                            dir.file("note.txt")});
  EXPECT_NE(cloud.err.find("using the cloud service (127.0.0.1)"), std::string::npos) << cloud.err;
  EXPECT_FALSE(backend->Requests(vl::ServiceEndpoint::kSynthesis).empty()) << "--service cloud was given";
}

TEST_F(CliRunsTest, ACloudWithoutKeysIsRefusedBeforeAnyWork) {
  Tone(dir.file("voice.wav"), 0.5);
  WriteFile(dir.file("note.txt"), "Hello.");
  const std::string user = vl::GetProgramDataFolder() + "config.ini";
  WriteFile(user, "[App]\n" + urls);
  struct Case {
    std::string settingsText;
    std::vector<std::string> args;
    std::string named;  // the file the message names
  } cases[] = {
      {"[App]\nEngine=cloud\n" + urls, {"tts", "--settings", settings, dir.file("note.txt")}, settings},
      {"[App]\nEngine=auto\nAPIKey=only-one\n" + urls,
       {"stt", "--service", "cloud", "--settings", settings, dir.file("voice.wav")},
       settings},
      {"", {"tts", "--service", "cloud", "--text", "typed", dir.file("note.txt")}, user},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    if (!c.settingsText.empty()) WriteFile(settings, c.settingsText);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", out.path()});
    CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("cloud service chosen but no APIKey/SecretKey set in " + c.named), std::string::npos)
        << r.err;
    EXPECT_TRUE(FilesIn(out.path()).empty());
  }
  EXPECT_TRUE(backend->Requests().empty()) << "no network attempt";
  EXPECT_TRUE(RunFolders().empty());
}

// The helper never ends: the run ends only by its time limit, 1 s from the
// settings file given. The user's 120 s would run past the hang guard.
TEST_F(CliRunsTest, TheHelperTimeOutComesFromTheSettingsFileGiven) {
  // A copy of the program beside a document helper that never ends and
  // notes each of its starts.
  TempDir program;
  const std::string started = program.file("started");
  std::filesystem::copy_file(vltest::BinDir() + "/vocalith-cli", program.file("vocalith-cli"));
  WriteFile(program.file("build_3party"), "#!/bin/sh\necho $$ >> '" + started + "'\nexec sleep 600\n");
  chmod(program.file("build_3party").c_str(), 0755);
  chmod(program.file("vocalith-cli").c_str(), 0755);
  WriteFile(dir.file("letter.docx"), "not read: the helper hangs");
  WriteFile(vl::GetProgramDataFolder() + "config.ini", "[App]\nHelperTimeout=120\n");
  WriteFile(settings, "[App]\nEngine=local\nHelperTimeout=1\n");

  CliProcess cli({"tts", "--settings", settings, "--out", out.path(), dir.file("letter.docx")},
                 program.file("vocalith-cli"));
  CliResult r = cli.Wait(60s);
  std::vector<pid_t> helpers;
  std::istringstream noted(ReadFile(started));
  for (pid_t pid; noted >> pid;) helpers.push_back(pid);
  if (r.exitCode == -1)
    for (pid_t pid : helpers) kill(pid, SIGKILL);  // the killed run left its helper behind
  ASSERT_NE(r.exitCode, -1) << "hung: the user's 120 s were used instead of the 1 s given";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Word document"), std::string::npos) << r.err;
  // The reason names the limit that ended it, so the user knows which
  // setting to raise.
  EXPECT_NE(r.err.find("did not finish within 1.0 s"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(out.path()).empty());
  // The failure came from the helper's time running out: it was started,
  // and stopped rather than left behind.
  ASSERT_FALSE(helpers.empty()) << "the helper never ran";
  for (pid_t pid : helpers) EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "helper " << pid << " left running";
}

// A program folder without the local engine's host program: each text
// fails at once with that reason, not a service failure, a crash or a wait.
TEST_F(CliRunsTest, AMissingEngineProgramIsNamedAsTheReason) {
  TempDir program;
  std::filesystem::copy_file(vltest::BinDir() + "/vocalith-cli", program.file("vocalith-cli"));
  chmod(program.file("vocalith-cli").c_str(), 0755);
  WriteFile(dir.file("note.txt"), "Hello there.");
  WriteFile(settings, "[App]\nEngine=local\n");
  CliProcess cli({"tts", "--settings", settings, "--out", out.path(), dir.file("note.txt"), "--text", "Typed."},
                 program.file("vocalith-cli"));
  CliResult r = cli.Wait(60s);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string reason = "the local speech engine did not synthesise the text: "
                             "the local speech engine program is missing: " + program.file("vocalith-espeak-host");
  EXPECT_NE(r.err.find(dir.file("note.txt") + ": " + reason + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("typed text: " + reason + "\n"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

// Two and three runs at once, tts (files and typed text) and stt, all
// with the same input names and one output folder. Every output must hold
// its own content: the audio lasts exactly as long as the same text
// converted alone (the local engine's samples vary a little from run to
// run, its timing does not), the transcript names its own recording's
// length.
TEST_F(CliRunsTest, SameNamedInputsFromSeveralRunsIntoOneFolderEachKeepTheirOwnOutput) {
  constexpr int kRuns = 3;
  constexpr int kRepetitions = 20;
  const std::string texts[kRuns] = {"Yes.", "The second text is a little longer than the first.",
                                    "The third text is longer still, with quite a few more words to say aloud."};
  const std::string typed[kRuns] = {"One.", "Two typed words here.", "Three is the longest typed text of them all."};
  const double seconds[kRuns] = {0.3, 0.5, 0.7};
  WriteFile(settings, "[App]\n" + keys + urls);
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir.file(std::to_string(i));
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/same.txt", texts[i]);
    Tone(folder + "/same.wav", seconds[i]);
  }
  auto ttsArgs = [&](int i, const std::string& to) {
    return std::vector<std::string>{"tts",   "--service", "local",    "--settings", settings, "--format",
                                    "wav",   "--out",     to,         "--text",     typed[i],
                                    dir.file(std::to_string(i) + "/same.txt")};
  };
  auto sttArgs = [&](int i, const std::string& to) {
    return std::vector<std::string>{"stt", "--service", "cloud", "--settings", settings, "--out", to,
                                    dir.file(std::to_string(i) + "/same.wav")};
  };
  // What each input gives when converted alone.
  int64_t refAudio[kRuns], refTyped[kRuns];
  std::string refText[kRuns];
  for (int i = 0; i < kRuns; ++i) {
    TempDir alone;
    CliResult tts = RunCli(ttsArgs(i, alone.path()));
    ASSERT_EQ(tts.exitCode, 0) << tts.err;
    refAudio[i] = SizeOf(alone.file("same.wav"));
    refTyped[i] = SizeOf(alone.file("speech.wav"));
    CliResult stt = RunCli(sttArgs(i, alone.path()));
    ASSERT_EQ(stt.exitCode, 0) << stt.err;
    refText[i] = ReadFile(alone.file("same.txt"));
    ASSERT_EQ(refText[i].rfind("bytes ", 0), 0u) << refText[i];
  }
  ASSERT_NE(refAudio[0], refAudio[1]);
  ASSERT_NE(refTyped[1], refTyped[2]);
  ASSERT_NE(refText[0], refText[1]);

  int processes = 0, outputsChecked = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int rep = 0; rep < kRepetitions; ++rep) {
    SCOPED_TRACE("repetition " + std::to_string(rep));
    const int runs = rep % 2 == 0 ? 2 : 3;
    TempDir shared;
    std::vector<std::unique_ptr<CliProcess>> tts, stt;
    for (int i = 0; i < runs; ++i) {
      tts.push_back(std::make_unique<CliProcess>(ttsArgs(i, shared.path())));
      stt.push_back(std::make_unique<CliProcess>(sttArgs(i, shared.path())));
    }
    std::set<std::string> taken;
    for (int i = 0; i < runs; ++i) {
      CliResult t = tts[static_cast<size_t>(i)]->Wait(60s);
      CliResult s = stt[static_cast<size_t>(i)]->Wait(60s);
      processes += 2;
      ASSERT_EQ(t.exitCode, 0) << t.err;
      ASSERT_EQ(s.exitCode, 0) << s.err;
      const auto spoken = OutputsOf(t.out);
      const auto heard = OutputsOf(s.out);
      const std::string audio = spoken.at(dir.file(std::to_string(i) + "/same.txt"));
      const std::string typedOut = spoken.at("typed text");
      const std::string text = heard.at(dir.file(std::to_string(i) + "/same.wav"));
      EXPECT_EQ(SizeOf(audio), refAudio[i]) << audio;
      EXPECT_EQ(SizeOf(typedOut), refTyped[i]) << typedOut;
      EXPECT_EQ(ReadFile(text), refText[i]) << text;
      taken.insert({audio, typedOut, text});
      outputsChecked += 3;
    }
    EXPECT_EQ(taken.size(), static_cast<size_t>(3 * runs)) << "no output named twice";
    EXPECT_EQ(FilesIn(shared.path()).size(), static_cast<size_t>(3 * runs)) << "nothing else, no part file";
    EXPECT_TRUE(RunFolders().empty());
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("concurrent runs: %d repetitions, %d processes, %d outputs checked, %.1f s\n", kRepetitions,
              processes, outputsChecked, took);
  RecordProperty("processes", processes);
  RecordProperty("outputs_checked", outputsChecked);
}

// kill -9 while the output is being encoded, then the same batch again.
TEST_F(CliRunsTest, KillNineLeavesNoFinalNameAndTheNextStartClearsWhatItLeft) {
  WriteFile(dir.file("long.txt"), LongText(200));
  WriteFile(out.file("long.mp3"), "an earlier output of the same name");
  WriteFile(out.file("other.mp3"), "another earlier output");
  const std::vector<std::string> batch = {"tts", "--service", "local", "--out", out.path(), dir.file("long.txt")};

  CliProcess first(batch);
  ASSERT_TRUE(first.started());
  // The part file grows once encoding has begun.
  bool encoding = false;
  for (int i = 0; i < 12000 && !encoding; ++i) {
    for (const std::string& part : Hidden(out.path())) encoding = encoding || SizeOf(out.file(part)) > 0;
    if (!encoding) std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(encoding) << first.ErrSoFar();
  first.Signal(SIGKILL);
  first.Wait(10s);
  EXPECT_EQ(Visible(out.path()), (std::vector<std::string>{"long.mp3", "other.mp3"})) << "no final name";
  ASSERT_EQ(Hidden(out.path()).size(), 1u) << "the killed run's part file";
  ASSERT_EQ(RunFolders().size(), 1u) << "the killed run's run folder";

  CliProcess second(batch);
  CliResult r = second.Wait(120s);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.file("long.txt") + " -> " + out.file("long_convert.mp3") + "\n");
  EXPECT_EQ(Visible(out.path()), (std::vector<std::string>{"long.mp3", "long_convert.mp3", "other.mp3"}));
  EXPECT_TRUE(Hidden(out.path()).empty()) << "the killed run's part file is gone";
  EXPECT_TRUE(RunFolders().empty()) << "both run folders are gone";
  EXPECT_EQ(ReadFile(out.file("long.mp3")), "an earlier output of the same name");
  EXPECT_EQ(ReadFile(out.file("other.mp3")), "another earlier output");
  std::string duration;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                   out.file("long_convert.mp3")},
                  &duration);
  EXPECT_GT(std::stod(duration.empty() ? "0" : duration), 200 * 2.0) << "the whole text, about 3 s a sentence";
}

// The second Ctrl-C ends the run at once, and still takes its part file
// and its run folder with it.
TEST_F(CliRunsTest, TwoCtrlCsLeaveNeitherPartFileNorRunFolder) {
  WriteFile(dir.file("long.txt"), LongText(200));
  CliProcess cli({"tts", "--service", "local", "--out", out.path(), dir.file("long.txt")});
  ASSERT_TRUE(cli.started());
  bool encoding = false;
  for (int i = 0; i < 12000 && !encoding; ++i) {
    for (const std::string& part : Hidden(out.path())) encoding = encoding || SizeOf(out.file(part)) > 0;
    if (!encoding) std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(encoding) << cli.ErrSoFar();
  cli.Signal(SIGINT);
  std::this_thread::sleep_for(300ms);
  cli.Signal(SIGINT);
  CliResult r = cli.Wait(10s);
  EXPECT_TRUE(Hidden(out.path()).empty()) << "no part file";
  EXPECT_TRUE(RunFolders().empty()) << "no run folder";
  // Encoding outlasts the 0.3 s here, so the second signal ends the run;
  // had the file been finished first, it would be whole under its name.
  if (r.exitCode == 130)
    EXPECT_TRUE(Visible(out.path()).empty()) << "nothing under a final name";
  else
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

}  // namespace
