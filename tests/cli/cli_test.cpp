// vocalith-cli as a user runs it: exit codes, messages, probe lines, JSON
// lines, conversions with the local engine and through a scripted service
// on 127.0.0.1, folders, and Ctrl-C during a long file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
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
using vltest::FilesIn;
using vltest::CliResult;
using vltest::RunCli;
using vltest::TempDir;
using vltest::WriteFile;

std::string Probe(const std::string& path, const std::string& entry) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of",
                   "default=noprint_wrappers=1:nokey=1", path},
                  &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

void Tone(const std::string& path, double seconds) {
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth",
                             std::to_string(seconds), "sine", "440", "vol", "0.5"}),
            0);
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::EnsureDataFolders();
    vl::DeleteFilesInFolder(vl::GetTempFolder());
    text = dir.file("hello.txt");
    WriteFile(text, "Hello from the command line.");
  }
  TempDir dir, out;
  std::string text;
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndSayWhat) {
  const std::string wav = dir.file("voice.wav");
  Tone(wav, 1);
  const std::string missing = dir.file("missing.txt");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{}, "subcommand"},
      {{"tts", "--bogus", text}, "--bogus"},
      {{"tts", "--speed", "10", text}, "--speed"},
      {{"tts", "--voice", "4", text}, "--voice"},
      {{"tts", "--format", "ogg", text}, "--format"},
      {{"tts", missing}, "no such file or folder: " + missing},
      {{"tts", wav}, "not a .txt, .doc or .docx file: " + wav},
      {{"stt", text}, "not a .mp3, .wav or .amr file: " + text},
      {{"stt", "--service", "local", "--language", "zh", wav}, "English only"},
      {{"stt", "--jobs", "0", wav}, "--jobs"},
      {{"tts", "--settings", missing, text}, "no such settings file"},
      {{"tts"}, "tts needs a file"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

TEST_F(CliTest, ProbePrintsOneLinePerFile) {
  WriteFile(dir.file("accent.txt"), "h\xC3\xA9llo");
  Tone(dir.file("tone.wav"), 3);
  WriteFile(dir.file("other.bin"), "xyz");
  CliResult r = RunCli({"probe", dir.file("accent.txt"), dir.file("tone.wav"), dir.file("other.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], dir.file("accent.txt") + "\ttxt\t6.00 B\t1\t5");
  EXPECT_EQ(lines[1], dir.file("tone.wav") + "\twav\t93.79 KB\t3");
  EXPECT_EQ(lines[2], dir.file("other.bin") + "\tunsupported\t3.00 B");

  CliResult folder = RunCli({"probe", "--json", dir.path()});
  ASSERT_EQ(folder.exitCode, 0);
  const auto objects = Lines(folder.out);
  ASSERT_EQ(objects.size(), 3u) << folder.out;  // accent.txt, hello.txt, tone.wav
  EXPECT_NE(objects[2].find("\"kind\":\"wav\""), std::string::npos) << objects[2];
  EXPECT_NE(objects[2].find("\"duration\":3"), std::string::npos) << objects[2];
}

// The default number of local recognizers fits the machine's memory; a
// --jobs beyond what half the available memory holds is run, with a warning.
TEST_F(CliTest, RecognizersBeyondTheMemoryWarn) {
  const std::string wav = dir.file("tone.wav");
  Tone(wav, 1);
  CliResult many = RunCli({"stt", "--service", "local", "--jobs", "256", "--out", out.path(), wav});
  EXPECT_NE(many.err.find("warning: 256 recognizers take about"), std::string::npos) << many.err;
  EXPECT_NE(many.err.find("this machine has room for"), std::string::npos) << many.err;
  CliResult fitting = RunCli({"stt", "--service", "local", "--out", out.path(), wav});
  EXPECT_EQ(fitting.err.find("recognizers take about"), std::string::npos) << fitting.err;
}

TEST_F(CliTest, TheReadmeCommandConvertsTheSampleLocally) {
  const std::string sample = std::string(VL_SOURCE_DIR) + "/samples/sample.txt";
  CliResult r = RunCli({"tts", "--service", "local", "--format", "mp3", "--out", out.file("o"), sample});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, sample + " -> " + out.file("o/sample.mp3") + "\n");
  EXPECT_EQ(Probe(out.file("o/sample.mp3"), "codec_name"), "mp3");
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
}

TEST_F(CliTest, JsonLinesForEachFileAndTypedText) {
  const std::string second = dir.file("second.txt");
  WriteFile(second, "A second text.");
  CliResult r = RunCli({"tts", "--service", "local", "--json", "--format", "wav", "--out", out.path(),
                        "--text", "Typed words.", text, second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "{\"source\":\"" + text + "\",\"output\":\"" + out.file("hello.wav") +
                          "\",\"ok\":true,\"error\":\"\",\"partial\":false}");
  EXPECT_NE(lines[1].find(out.file("second.wav")), std::string::npos);
  EXPECT_EQ(lines[2], "{\"source\":\"\",\"output\":\"" + out.file("vlconverter.wav") +
                          "\",\"ok\":true,\"error\":\"\",\"partial\":false}");
  for (const char* f : {"hello.wav", "second.wav", "vlconverter.wav"})
    EXPECT_EQ(Probe(out.file(f), "codec_name"), "pcm_s16le") << f;
}

TEST_F(CliTest, AFolderIsWalkedWithoutFollowingLinkedFolders) {
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/sub");
  WriteFile(tree + "/a.txt", "First.");
  WriteFile(tree + "/sub/b.txt", "Second.");
  WriteFile(tree + "/sub/c.wav", "not for text to speech");
  std::filesystem::create_directory_symlink(tree, tree + "/sub/loop");
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--format", "amr", "--out", out.path(), tree});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.amr", "b.amr"}));
  EXPECT_EQ(Probe(out.file("a.amr"), "codec_name"), "amr_nb");
}

// A scripted recognition service on 127.0.0.1 in place of the cloud.
class CliServiceTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    backend = std::make_shared<vl::ScriptedBackend>();
    server = std::make_unique<vl::SpeechServer>(backend);
    ASSERT_TRUE(server->Start(vl::SpeechServerOptions{}));
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    settings = dir.file("config.ini");
    WriteFile(settings, "[App]\nAppID=1\nAPIKey=test-key\nSecretKey=test-secret\nTokenUrl=" + base +
                            "\nSynthesisUrl=" + base + "\nRecognitionUrl=" + base + "\n");
    wav = dir.file("speech.wav");
    Tone(wav, 2);
  }
  void TearDown() override { server->Stop(); }
  void Push(const std::string& json) {
    vl::ServiceReply reply;
    reply.body = json;
    backend->Push(vl::ServiceEndpoint::kRecognition, reply);
  }

  std::shared_ptr<vl::ScriptedBackend> backend;
  std::unique_ptr<vl::SpeechServer> server;
  std::string settings, wav;
};

TEST_F(CliServiceTest, RecognisedTextAndAFailureInPlainWords) {
  Push("{\"err_no\":0,\"result\":[\"你好世界\"]}");
  CliResult ok = RunCli({"stt", "--service", "cloud", "--settings", settings, "--json", "--out", out.path(), wav});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(vltest::ReadFile(out.file("speech.txt")), "你好世界");
  EXPECT_EQ(backend->Requests(vl::ServiceEndpoint::kRecognition).size(), 1u);

  Push("{\"err_no\":3301,\"err_msg\":\"speech quality error\"}");
  CliResult bad = RunCli({"stt", "--service", "cloud", "--settings", settings, "--json", "--out", out.path(), wav});
  EXPECT_EQ(bad.exitCode, 1);
  const auto lines = Lines(bad.out);
  ASSERT_EQ(lines.size(), 1u) << bad.out;
  EXPECT_NE(lines[0].find("\"ok\":false"), std::string::npos);
  EXPECT_NE(bad.err.find("too poor"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("3301"), std::string::npos) << "no bare service number";
  EXPECT_EQ(bad.err.find("test-secret"), std::string::npos);
  EXPECT_EQ(bad.err.find("test-key"), std::string::npos);
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"speech.txt"}) << "nothing written for the failure";
}

TEST_F(CliTest, CtrlCDuringALongFileStopsQuicklyAndLeavesNothing) {
  std::string longText;
  for (int i = 0; i < 600; ++i) longText += "This is a rather long sentence that keeps the engine busy. ";
  const std::string big = dir.file("long.txt");
  WriteFile(big, longText);
  CliProcess cli({"tts", "--service", "local", "--out", out.path(), big});
  ASSERT_TRUE(cli.started());
  // Wait until synthesis has begun: segment files appear in the temp folder.
  for (int i = 0; i < 500 && FilesIn(vl::GetTempFolder()).empty(); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);
  const auto stopAt = std::chrono::steady_clock::now();
  cli.Signal(SIGINT);
  CliResult r = cli.Wait(10s);
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 2s);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("stopped"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(out.path()).empty()) << "no half-written output";
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty()) << "no intermediate file left";
}

}  // namespace
