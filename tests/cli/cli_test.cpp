// vocalith-cli as a user runs it: exit codes, messages, probe lines, JSON
// lines, conversions with the local engine and through a scripted service
// on 127.0.0.1, folders, and Ctrl-C during a long file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using vltest::CliProcess;
using vltest::FilesIn;
using vltest::CliResult;
using vltest::RunCli;
using vltest::TempDir;
using vltest::WriteFile;

// Runs the built command as a user would and judges it by its exit code, its two output streams
// and the files it leaves. CliTest gives each test a sample text, an output folder and an emptied
// temp folder, so leftovers found later come from that test. CliServiceTest adds a local server
// with scripted replies and a settings file that points the command at it. The stop tests start
// the process without waiting, poll the folders until work shows on disk, send SIGINT and then
// compare the report with what is really there.
std::string Probe(const std::string& path, const std::string& entry) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of",
                   "default=noprint_wrappers=1:nokey=1", path},
                  &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Text after the last newline is dropped: "a\nb" gives just "a". A count of lines therefore also
// checks that the command ended its last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// The format fixes the file size that the probe test expects: 16000 samples of 2 bytes are 32000
// bytes a second, plus a 44-byte header. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void Tone(const std::string& path, double seconds) {
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth",
                             std::to_string(seconds), "sine", "440", "vol", "0.5"}),
            0);
}

class CliTest : public ::testing::Test {
 protected:
  // Tests that expect an empty temp folder after a run, or wait for the first file to appear in
  // it, depend on this clearing.
  void SetUp() override {
    vl::EnsureDataFolders();
    vl::DeleteFilesInFolder(vl::GetTempFolder());
    text = dir.file("hello.txt");
    // These 28 ASCII bytes are counted in the probe tests, so a change of wording changes the
    // numbers expected there.
    WriteFile(text, "Hello from the command line.");
  }
  TempDir dir, out;
  std::string text;
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndSayWhat) {
  const std::string wav = dir.file("voice.wav");
  Tone(wav, 1);
  const std::string missing = dir.file("missing.txt");
  const std::string loop = dir.file("loop.txt");
  // The link names itself as its target, so resolving it can never reach a file.
  std::filesystem::create_symlink(loop, loop);
  const std::string pipe = dir.file("pipe.txt");
  // Nothing writes to this pipe, so a command that opened it for reading would block; it has to be
  // refused by its type.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Each case pairs the arguments with a fragment that the error output must hold. The pipe case
  // names a usable file first: one bad path is enough to refuse the whole command with exit code
  // 2.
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
      {{"tts", loop}, "a link loop (the link leads back to itself): " + loop},
      {{"tts", text, pipe}, "not a regular file: " + pipe},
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
  // The accented letter takes two bytes in UTF-8, which is why the line shows 6 bytes but 5
  // characters.
  WriteFile(dir.file("accent.txt"), "h\xC3\xA9llo");
  Tone(dir.file("tone.wav"), 3);
  Tone(dir.file("short.wav"), 0.6);
  WriteFile(dir.file("other.bin"), "xyz");
  CliResult r = RunCli({"probe", dir.file("accent.txt"), dir.file("tone.wav"), dir.file("short.wav"),
                        dir.file("other.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  // Sizes in bytes, encodings by name, durations with decimals.
  EXPECT_EQ(lines[0], dir.file("accent.txt") + "\ttxt\t6\tutf-8\t5");
  // 3 s make 3 * 32000 + 44 = 96044 bytes; the 0.6 s tone makes 19200 + 44 = 19244.
  EXPECT_EQ(lines[1], dir.file("tone.wav") + "\twav\t96044\t3.00");
  EXPECT_EQ(lines[2], dir.file("short.wav") + "\twav\t19244\t0.60");
  // An unsupported file that is named still gets its line, with the size alone, and does not turn
  // the exit code into a failure.
  EXPECT_EQ(lines[3], dir.file("other.bin") + "\tunsupported\t3");

  // The folder holds five files but four objects come back: other.bin is shown when named and left
  // out when a folder is walked. The fixed positions below rely on the output being in name order.
  CliResult folder = RunCli({"probe", "--json", dir.path()});
  ASSERT_EQ(folder.exitCode, 0);
  const auto objects = Lines(folder.out);
  ASSERT_EQ(objects.size(), 4u) << folder.out;  // accent.txt, hello.txt, short.wav, tone.wav
  EXPECT_EQ(objects[0], "{\"path\":\"" + dir.file("accent.txt") +
                            "\",\"kind\":\"txt\",\"size\":6,\"encoding\":\"utf-8\",\"characters\":5}");
  EXPECT_EQ(objects[3], "{\"path\":\"" + dir.file("tone.wav") + "\",\"kind\":\"wav\",\"size\":96044,\"duration\":3.00}");
}

// Every named path gets its line, the unreadable ones with the reason, and
// the exit code says that some could not be read.
TEST_F(CliTest, ProbeGivesEveryUnreadablePathALineWithTheReason) {
  WriteFile(dir.file("bad.mp3"), "not audio at all");
  WriteFile(dir.file("bad.doc"), "not a document");
  ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
  // The relative target is resolved in the link's own folder, so the link leads to itself.
  std::filesystem::create_symlink("loop", dir.file("loop"));
  // A regular file with bad content keeps its kind and size ahead of the error. A path that is no
  // regular file has neither: the text line shows "-" for both, and the JSON object leaves the
  // keys out.
  struct Case {
    std::string path, text, json;
  } cases[] = {
      {dir.file("bad.mp3"), "\tmp3\t16\terror\tnot a readable mp3, wav or amr recording",
       ",\"kind\":\"mp3\",\"size\":16,\"error\":\"not a readable mp3, wav or amr recording\"}"},
      {dir.file("bad.doc"), "\tdoc\t14\terror\tthe Word document could not be converted to text: not a Word document",
       ",\"kind\":\"doc\",\"size\":14,\"error\":\"the Word document could not be converted to text: not a Word document\"}"},
      {dir.file("pipe.txt"), "\t-\t-\terror\tnot a regular file", ",\"error\":\"not a regular file\"}"},
      {dir.file("loop"), "\t-\t-\terror\ta link loop (the link leads back to itself)",
       ",\"error\":\"a link loop (the link leads back to itself)\"}"},
      {dir.file("missing.txt"), "\t-\t-\terror\tno such file or folder", ",\"error\":\"no such file or folder\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The good file comes second, to show that an unreadable path does not end the run: its line
    // still follows, while the exit code stays 1. Its plain ASCII content is reported as gbk.
    CliResult plain = RunCli({"probe", c.path, text});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(Lines(plain.out), (std::vector<std::string>{c.path + c.text, text + "\ttxt\t28\tgbk\t28"}));
    CliResult json = RunCli({"probe", "--json", c.path});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out, "{\"path\":\"" + c.path + "\"" + c.json + "\n");
  }
}

// A document's text copy is made for the count and removed right after;
// when it cannot be made the document is reported with the reason.
TEST_F(CliTest, ProbeOfAWordDocumentLeavesNoTextCopy) {
  const std::string docx = dir.file("letter.docx");
  // The document is made from hello.txt. The count expected below is 29, one more than that file's
  // 28 characters, because it is taken from the text copy and not from the source.
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/build_3party", text, docx}), 0);
  // A copy left behind by any of the three runs would still be in the temp folder at the check
  // after the loop.
  for (int i = 0; i < 3; ++i) {
    CliResult r = RunCli({"probe", docx});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, docx + "\tdocx\t" + std::to_string(vl::RegularFileBytes(docx)) + "\tutf-8 with mark\t29\n");
  }
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty()) << "no text copy of the document stays in temp";

  const std::string notAFolder = dir.file("data-is-a-file");
  WriteFile(notAFolder, "");
  // A plain file cannot hold folders, so with the data home set to it the text copy has nowhere to
  // go. The variable is set only after the successful probes and is put back when the test ends.
  vltest::ScopedEnv data("XDG_DATA_HOME", notAFolder);
  CliResult r = RunCli({"probe", "--json", docx});
  EXPECT_EQ(r.exitCode, 1);
  const std::string head = "{\"path\":\"" + docx + "\",\"kind\":\"docx\",\"size\":" +
                           std::to_string(vl::RegularFileBytes(docx)) +
                           ",\"error\":\"the document's text copy could not be made: ";
  // Only the fixed beginning is compared exactly; the reason that follows is searched for on its
  // own.
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_NE(r.out.find(notAFolder + ": a file of that name is in the way"), std::string::npos) << r.out;
}

// The default number of local recognizers fits the machine's memory; a
// --jobs beyond what half the available memory holds is run, with a warning.
TEST_F(CliTest, RecognizersBeyondTheMemoryWarn) {
  const std::string wav = dir.file("tone.wav");
  Tone(wav, 1);
  CliResult many = RunCli({"stt", "--service", "local", "--jobs", "256", "--out", out.path(), wav});
  EXPECT_NE(many.err.find("warning: 256 recognizers take about"), std::string::npos) << many.err;
  EXPECT_NE(many.err.find("this machine has room for"), std::string::npos) << many.err;
  // Without --jobs the command chooses the number itself, and its own choice must not set off the
  // warning.
  CliResult fitting = RunCli({"stt", "--service", "local", "--out", out.path(), wav});
  EXPECT_EQ(fitting.err.find("recognizers take about"), std::string::npos) << fitting.err;
}

TEST_F(CliTest, TheReadmeCommandConvertsTheSampleLocally) {
  const std::string sample = std::string(VL_SOURCE_DIR) + "/samples/sample.txt";
  // The folder "o" is not created by the test, so the command has to make it before it can write
  // there.
  CliResult r = RunCli({"tts", "--service", "local", "--format", "mp3", "--out", out.file("o"), sample});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, sample + " -> " + out.file("o/sample.mp3") + "\n");
  EXPECT_EQ(Probe(out.file("o/sample.mp3"), "codec_name"), "mp3");
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
}

TEST_F(CliTest, JsonLinesForEachFileAndTypedText) {
  const std::string second = dir.file("second.txt");
  WriteFile(second, "A second text.");
  // The typed text stands before the files on the command line, yet its line is expected last,
  // with an empty source and the output name "speech".
  CliResult r = RunCli({"tts", "--service", "local", "--json", "--format", "wav", "--out", out.path(),
                        "--text", "Typed words.", text, second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = vltest::FileJsonLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "{\"source\":\"" + text + "\",\"output\":\"" + out.file("hello.wav") +
                          "\",\"ok\":true,\"error\":\"\",\"partial\":false}");
  EXPECT_NE(lines[1].find(out.file("second.wav")), std::string::npos);
  EXPECT_EQ(lines[2], "{\"source\":\"\",\"output\":\"" + out.file("speech.wav") +
                          "\",\"ok\":true,\"error\":\"\",\"partial\":false}");
  for (const char* f : {"hello.wav", "second.wav", "speech.wav"})
    EXPECT_EQ(Probe(out.file(f), "codec_name"), "pcm_s16le") << f;
}

TEST_F(CliTest, AFolderIsWalkedWithoutFollowingLinkedFolders) {
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/sub");
  WriteFile(tree + "/a.txt", "First.");
  WriteFile(tree + "/sub/b.txt", "Second.");
  WriteFile(tree + "/sub/c.wav", "not for text to speech");
  // If this link were followed, a.txt would turn up again as sub/loop/a.txt, and once more with
  // every further turn. The listings below would then show a "loop" folder beside b.amr.
  std::filesystem::create_directory_symlink(tree, tree + "/sub/loop");
  CliResult r = RunCli({"tts", "--service", "local", "--quiet", "--format", "amr", "--out", out.path(), tree});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The subfolder is repeated in the output folder. The .wav file in the tree is passed over
  // without an error, although the same kind of file is refused when tts gets it by name.
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.amr", "sub"}));
  EXPECT_EQ(FilesIn(out.file("sub")), (std::vector<std::string>{"b.amr"}));
  EXPECT_EQ(Probe(out.file("a.amr"), "codec_name"), "amr_nb");
}

// A scripted recognition service on 127.0.0.1 in place of the cloud.
class CliServiceTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    backend = std::make_shared<vl::ScriptedBackend>();
    server = std::make_unique<vl::SpeechServer>(backend);
    // The server has to be running before the settings are written, because its port is read back
    // afterwards and goes into the addresses there. Token, synthesis and recognition all point at
    // this one server.
    ASSERT_TRUE(server->Start(vl::SpeechServerOptions{}));
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    settings = dir.file("config.ini");
    WriteFile(settings, "[App]\nAppID=1\nAPIKey=test-key\nSecretKey=test-secret\nTokenUrl=" + base +
                            "\nSynthesisUrl=" + base + "\nRecognitionUrl=" + base + "\n");
    wav = dir.file("speech.wav");
    Tone(wav, 2);
  }
  // gtest calls this even when SetUp stopped at a failed ASSERT, so the server object has to be
  // created before the first ASSERT there.
  void TearDown() override { server->Stop(); }
  // Queues one recognition reply, with only the body set. It has to be called before the run that
  // is to receive it.
  void Push(const std::string& json) {
    vl::ServiceReply reply;
    reply.body = json;
    backend->Push(vl::ServiceEndpoint::kRecognition, reply);
  }

  // Held by the test as well as by the server, so that replies can be added and requests counted
  // while the server is running.
  std::shared_ptr<vl::ScriptedBackend> backend;
  std::unique_ptr<vl::SpeechServer> server;
  std::string settings, wav;
};

TEST_F(CliServiceTest, RecognisedTextAndAFailureInPlainWords) {
  Push("{\"err_no\":0,\"result\":[\"你好世界\"]}");
  CliResult ok = RunCli({"stt", "--service", "cloud", "--settings", settings, "--json", "--out", out.path(), wav});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(vltest::ReadFile(out.file("speech.txt")), "你好世界");
  // The 2 s tone has to go out as a single request, which matches the single reply queued above.
  EXPECT_EQ(backend->Requests(vl::ServiceEndpoint::kRecognition).size(), 1u);

  Push("{\"err_no\":3301,\"err_msg\":\"speech quality error\"}");
  CliResult bad = RunCli({"stt", "--service", "cloud", "--settings", settings, "--json", "--out", out.path(), wav});
  EXPECT_EQ(bad.exitCode, 1);
  const auto lines = vltest::FileJsonLines(bad.out);
  ASSERT_EQ(lines.size(), 1u) << bad.out;
  EXPECT_NE(lines[0].find("\"ok\":false"), std::string::npos);
  // The service's code must reach the user as words. The error output may contain neither the
  // number nor the two credentials from the settings file.
  EXPECT_NE(bad.err.find("too poor"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("3301"), std::string::npos) << "no bare service number";
  EXPECT_EQ(bad.err.find("test-secret"), std::string::npos);
  EXPECT_EQ(bad.err.find("test-key"), std::string::npos);
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"speech.txt"}) << "nothing written for the failure";
}

// The text takes the local engine minutes to speak (about 16 s per 600
// sentences), far beyond the guard: a run that ends within it was ended by
// the stop in the middle of the file, not by finishing it first.
TEST_F(CliTest, CtrlCDuringALongFileEndsItUnfinishedAndLeavesNothing) {
  std::string longText;
  // At about 16 s per 600 sentences, 6000 take some 160 s, well over the 60 s that Wait allows
  // below.
  for (int i = 0; i < 6000; ++i) longText += "This is a rather long sentence that keeps the engine busy. ";
  const std::string big = dir.file("long.txt");
  WriteFile(big, longText);
  CliProcess cli({"tts", "--service", "local", "--out", out.path(), big});
  ASSERT_TRUE(cli.started());
  // Wait until synthesis has begun: segment files appear in the temp folder.
  for (int i = 0; i < 500 && FilesIn(vl::GetTempFolder()).empty(); ++i) std::this_thread::sleep_for(10ms);
  // The first entry in the temp folder marks only the beginning; the pause lets the signal arrive
  // in the middle of the work.
  std::this_thread::sleep_for(200ms);
  cli.Signal(SIGINT);
  CliResult r = cli.Wait(60s);
  // An exit code of -1 stands for a run that did not end in time, so the checks on its output
  // would mean nothing.
  ASSERT_NE(r.exitCode, -1) << "hung: the stop did not end the file";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("stopped: the file in progress was not written"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(out.path()).empty()) << "no half-written output";
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty()) << "no intermediate file left";
}

// True once a run folder under temp holds an intermediate of synthesis.
bool SynthesisStarted() {
  // Looks two levels down, since a run folder alone does not prove that any speech was made. The
  // name is appended without a separator, so the temp path has to end in a slash.
  for (const std::string& run : FilesIn(vl::GetTempFolder()))
    for (const std::string& f : FilesIn(vl::GetTempFolder() + run))
      if (f.find(".pcm") != std::string::npos || f.find(".mp3") != std::string::npos) return true;
  return false;
}

// Built on Lines, so an unfinished last line is not seen; text without any newline gives an empty
// string.
std::string LastLine(const std::string& text) {
  const auto lines = Lines(text);
  return lines.empty() ? "" : lines.back();
}

// A stop with files still queued: every named file gets its line, the one
// in progress as stopped, the others as not started, and one closing line
// says so.
TEST_F(CliTest, AStopGivesEveryNamedFileALine) {
  std::string longText;
  // About 16 s of work at the rate given above, which leaves time to stop the first file while the
  // two short ones are still waiting.
  for (int i = 0; i < 600; ++i) longText += "This is a rather long sentence that keeps the engine busy. ";
  const std::string big = dir.file("long.txt");
  WriteFile(big, longText);
  WriteFile(dir.file("b.txt"), "Second.");
  WriteFile(dir.file("c.txt"), "Third.");
  CliProcess cli({"tts", "--service", "local", "--json", "--out", out.path(), big, dir.file("b.txt"), dir.file("c.txt")});
  ASSERT_TRUE(cli.started());
  // Polls for up to 10 s for an actual intermediate file, so that the signal finds the first file
  // in progress and not merely queued.
  for (int i = 0; i < 1000 && !SynthesisStarted(); ++i) std::this_thread::sleep_for(10ms);
  cli.Signal(SIGINT);
  CliResult r = cli.Wait(30s);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto lines = vltest::FileJsonLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "{\"source\":\"" + big +
                          "\",\"output\":\"\",\"ok\":false,\"error\":\"stopped before the file was finished\",\"partial\":false}");
  // The two waiting files are searched for in the whole output, so their order between themselves
  // is left open.
  for (const char* name : {"b.txt", "c.txt"})
    EXPECT_NE(r.out.find("{\"source\":\"" + dir.file(name) +
                         "\",\"output\":\"\",\"ok\":false,\"error\":\"not started: stopped\",\"partial\":false}"),
              std::string::npos)
        << name;
  // The count covers only the files that were never begun; the one in progress is told apart from
  // them.
  EXPECT_EQ(LastLine(r.err), "stopped: the file in progress was not written; 2 files were not started");
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

// A stop while the last file is being encoded ends the encode within a
// block: the file is reported unwritten and is not there. Should the encode
// have ended just before the signal, the file is there and reported
// written. Either way the closing line tells the same story.
TEST_F(CliTest, AStopWhileTheLastFileIsEncodedTellsOneStory) {
  std::string longText;
  // Some 8 s of speech at the same rate, which keeps the wait for the encoder well inside the
  // polling limit below.
  for (int i = 0; i < 300; ++i) longText += "This is a rather long sentence that keeps the engine busy. ";
  const std::string big = dir.file("long.txt");
  WriteFile(big, longText);
  CliProcess cli({"tts", "--service", "local", "--json", "--format", "mp3", "--out", out.path(), big});
  ASSERT_TRUE(cli.started());
  // The encoder writes the output's part file in the output folder.
  auto encoding = [&] {
    for (const std::string& f : FilesIn(out.path()))
      if (vl::RegularFileBytes(out.file(f)) > 0) return true;
    return false;
  };
  // The step is 2 ms because the encode may be short and a longer sleep could miss it. 15000 steps
  // bound the wait to about 30 s.
  for (int i = 0; i < 15000 && !encoding(); ++i) std::this_thread::sleep_for(2ms);
  cli.Signal(SIGINT);
  CliResult r = cli.Wait(60s);
  // The exit code is 1 in both outcomes: a run that was stopped does not count as a success, even
  // if its last file was completed.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto lines = vltest::FileJsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  // Which side of the race came about is read from the command's own JSON line, and the folder and
  // the closing line then have to agree with it.
  if (lines[0].find("\"ok\":true") != std::string::npos) {
    EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"long.mp3"});
    EXPECT_EQ(Probe(out.file("long.mp3"), "codec_name"), "mp3");
    EXPECT_EQ(LastLine(r.err), "stopped after the last file was finished");
  } else {
    EXPECT_TRUE(FilesIn(out.path()).empty()) << "a file reported unwritten is not there";
    EXPECT_EQ(LastLine(r.err), "stopped: the file in progress was not written");
  }
}

// A recording without speech gives an empty text, reported as a success
// with a note, in every text format.
TEST_F(CliTest, ASilentRecordingGivesAnEmptyTextWithANote) {
  const std::string silent = dir.file("silent.wav");
  // With -n sox reads no input, and trim cuts three seconds out of the silence it supplies.
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", silent, "trim", "0", "3"}), 0);
  for (const char* format : {"txt", "doc", "docx"}) {
    SCOPED_TRACE(format);
    const std::string output = out.file(std::string("silent.") + format);
    CliResult r = RunCli({"stt", "--service", "local", "--json", "--format", format, "--out", out.path(), silent});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole line is compared, so the note has to be an extra last key while "ok" stays true
    // and "error" stays empty.
    EXPECT_EQ(vltest::FileJsonText(r.out), "{\"source\":\"" + silent + "\",\"output\":\"" + output +
                         "\",\"ok\":true,\"error\":\"\",\"partial\":false,\"note\":\"no speech was recognised\"}\n");
    EXPECT_GE(vl::RegularFileBytes(output), 0);
    // Only the plain text file has to be zero bytes long; a Word document has a structure of its
    // own even without any text.
    if (std::string(format) == "txt") {
      EXPECT_EQ(vl::RegularFileBytes(output), 0);
    }
  }
  // Without --json the note goes to the error stream together with the path, so standard output
  // keeps to the conversion lines.
  CliResult plain = RunCli({"stt", "--service", "local", "--out", out.path(), silent});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_NE(plain.err.find("note: " + silent + ": no speech was recognised"), std::string::npos) << plain.err;
}

// However a file is spelled on the command line, it is converted once.
TEST_F(CliTest, AFileNamedInSeveralSpellingsIsConvertedOnce) {
  // The folder has to exist, or the spelling with "sub/.." below would not resolve.
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink(text, dir.file("link.txt"));
  // Five arguments lead to one file: the plain path twice, one through ".", one through ".." and
  // one through a link. Comparing the strings would not be enough. The output takes its name from
  // hello.txt, which is named first, and not from the link.
  CliResult r = RunCli({"tts", "--service", "local", "--json", "--format", "wav", "--out", out.path(), text,
                        dir.path() + "/./hello.txt", dir.path() + "/sub/../hello.txt", dir.file("link.txt"), text});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vltest::FileJsonLines(r.out).size(), 1u) << r.out;
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"hello.wav"});
}

// A folder the walk does not enter is reported (a warning, a JSON line with
// the error, exit 1); a file below it named directly is converted.
TEST_F(CliTest, EverySkippedFolderIsReportedAndANamedFileNeverSkipped) {
  std::string deep = dir.file("tree");
  std::filesystem::create_directory(deep);
  WriteFile(deep + "/top.txt", "Top.");
  std::string tooDeep;
  for (int i = 0; i < 18; ++i) {
    deep += "/d" + std::to_string(i);
    std::filesystem::create_directory(deep);
    // d0 is the first folder below the tree, so d15 is the 16th and is still entered, while d16 is
    // the 17th and the first one refused. d17 lies inside it and is not expected to be reported
    // separately.
    if (i == 16) tooDeep = deep;
  }
  // By now "deep" names the innermost folder, d17, so this file lies below the refused one.
  WriteFile(deep + "/far.txt", "Far down.");
  CliResult r = RunCli({"tts", "--service", "local", "--json", "--format", "wav", "--out", out.path(), dir.file("tree")});
  // top.txt is converted all the same; the skipped folder alone makes the exit code 1.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("warning: " + tooDeep + ": folder skipped: it lies more than 16 folders deep"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("{\"source\":\"" + tooDeep +
                       "\",\"output\":\"\",\"ok\":false,\"error\":\"folder skipped: it lies more than 16 folders deep\""),
            std::string::npos)
      << r.out;
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"top.wav"});

  // The depth limit belongs to the folder walk, so the same file is accepted when it is named
  // directly. The output folder is shared with the first run, which is why top.wav is still in the
  // listing.
  CliResult named = RunCli({"tts", "--service", "local", "--quiet", "--format", "wav", "--out", out.path(), deep + "/far.txt"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"far.wav", "top.wav"}));
}

// A name is bytes: escape sequences in it never reach the terminal raw, and
// bytes that are not UTF-8 never make a JSON line invalid; the exact name
// travels in source_bytes. Python's strict UTF-8 and JSON readers judge.
TEST_F(CliTest, NamesWithEscapesOrForeignBytesAreShownSafely) {
  // The lone byte E9 is not valid UTF-8. The sequences after it would clear a terminal's screen
  // and set its window title if they were printed raw.
  const std::string name = dir.file("caf\xE9 \x1b[2J\x1b]0;owned\x07.txt");
  WriteFile(name, "Hello.");
  CliResult json = RunCli({"tts", "--service", "local", "--json", "--format", "wav", "--out", out.path(), name});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::string lines = dir.file("lines.json");
  WriteFile(lines, vltest::FileJsonText(json.out));
  std::string hex;
  // The unsigned type matters: a negative char would be widened, and E9 would print as "ffffffe9",
  // cut to "ff" by the three-byte buffer, instead of "e9".
  for (unsigned char c : name) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  // A failed assert or a decoding error ends Python with a nonzero code, which is what RunTool's
  // result is checked for. The doubled backslashes leave the escapes for Python to read. The shown
  // name has to hold the replacement character, while source_bytes gives back the exact path.
  const std::string check =
      "import base64, json, sys\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "line = json.loads(raw.decode('utf-8', errors='strict'))\n"
      "assert base64.b64decode(line['source_bytes']) == bytes.fromhex(sys.argv[2]), line\n"
      "assert '\\ufffd' in line['source'] and '\\x1b' in line['source'], line\n"
      "assert 'output_bytes' in line, line\n";
  EXPECT_EQ(vltest::RunTool({"python3", "-c", check, lines, hex}), 0) << json.out;

  CliResult plain = RunCli({"tts", "--service", "local", "--format", "wav", "--out", out.path(), name});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << "no raw escape on the terminal";
  EXPECT_EQ(plain.out.find('\x07'), std::string::npos);
  // Each unprintable byte comes out as four visible characters, a backslash, "x" and two hex
  // digits; the printable rest of the sequence stays as it was.
  EXPECT_NE(plain.out.find("caf\\xe9 \\x1b[2J\\x1b]0;owned\\x07.txt -> "), std::string::npos) << plain.out;

  // A missing file is refused as a usage error, before any conversion, so this covers a different
  // message from the one above.
  CliResult missing = RunCli({"tts", dir.file("gone\x1b[2J.txt")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << "usage errors show the name escaped too";
  EXPECT_NE(missing.err.find("gone\\x1b[2J.txt"), std::string::npos) << missing.err;
}

}  // namespace
