// vocalith-cli models as a user runs it, against a loopback hub named by
// HF_ENDPOINT: list, pull, remove, exit codes, a pull killed and run again
// (it goes on with a range request), Ctrl-C, and refused downloads.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "engine/models/file_download.h"
#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"
#include "tests/engine/models/fake_hub.h"
#include "tests/support/scoped_env.h"

namespace vl {
namespace {

// Most tests here start vocalith-cli as a child process and judge it from outside: by exit code,
// by what it prints, by the files it leaves on disk and by the requests the loopback hub recorded.
// SetUp loads the hub with whisper-tiny, the fixture's environment variable points the program at
// that hub, and Run adds the test's own models folder to the command line. Tests that must signal
// a running pull, or run two at once, start a CliProcess and use WaitForPart to act while the
// download is under way. Hub settings such as the transfer rate have to be in place before the
// program starts.
const char kRepo[] = "openai/whisper-tiny";

// A final newline adds no empty line, so "a\nb\n" gives two entries and empty text gives none.
// Callers that use at(0) on the result then get an exception instead of a read out of range.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The program knows the real files' sizes and digests, so the loopback hub
// serves the real whisper-tiny: pulled once from the model hub into the
// shared test folder (skipped with the reason when it cannot be reached).
// The hub (or mirror) the test run was given, before a fixture points
// HF_ENDPOINT at its loopback hub.
const std::string kRealHub = HubEndpoint();

// The store gets kRealHub explicitly because HF_ENDPOINT already names the loopback hub when SetUp
// calls this. On failure the result is empty and *why holds the reason.
std::string RealTinyFolder(std::string* why) {
  const ModelStore store(VL_TEST_MODELS_DIR, kRealHub);
  const PullResult r = store.Pull("whisper-tiny", nullptr, nullptr);
  if (!r.ok()) {
    *why = r.reason;
    return "";
  }
  return store.ModelFolder("whisper-tiny");
}

// GoogleTest builds a new fixture for each test, so hub, environment and folder are never shared
// between tests. Member order matters: endpoint_ is initialised from hub_ and folder_ from dir_,
// and destruction in reverse restores HF_ENDPOINT before the hub goes away.
class ModelsCliTest : public ::testing::Test {
 protected:
  // Cases that pull to the end need the real files; the others run with
  // made-up ones when the real cannot be had.
  void SetUp() override {
    const std::string real = RealTinyFolder(&whyNoRealModel_);
    if (!real.empty() && hub_.PutRealModel("whisper-tiny", real)) return;
    // The pull succeeded but the hub could not take the files, so no reason is set yet. One must
    // be set here, because RealModel() reads an empty reason as "the real files are served".
    if (whyNoRealModel_.empty()) whyNoRealModel_ = real + " lacks a file";
    hub_.PutModel("whisper-tiny", 3000000);
  }
  bool RealModel() const { return whyNoRealModel_.empty(); }

  // An empty args gives "models --models <folder>", which is how the missing subcommand is tested.
  // Tests that need another folder, or none on the command line, call RunCli themselves.
  vltest::CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "models");
    args.push_back("--models");
    args.push_back(folder_);
    return vltest::RunCli(args);
  }
  // The name a finished download gets. While bytes are still arriving they are in PartPathOf of
  // this path, so tests look at both.
  std::string Weights() const { return folder_ + "/whisper-tiny/model.safetensors"; }

  // Waits (at most 20 s) until the weights' part file holds `bytes`.
  bool WaitForPart(uint64_t bytes) {
    for (int i = 0; i < 2000; ++i) {
      const int64_t have = RegularFileBytes(PartPathOf(Weights()));
      // The sign is checked before the cast: a missing file counts as -1, which as uint64_t would
      // be the largest value and end the wait at once.
      if (have >= 0 && static_cast<uint64_t>(have) >= bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A program that ended early looks the same as a slow one here, so callers print its error
    // output with the failure.
    return false;
  }

  // Doubles as the flag behind RealModel(): empty means the hub serves the real files.
  std::string whyNoRealModel_;
  vltest::FakeHub hub_;
  vltest::ScopedEnv endpoint_{"HF_ENDPOINT", hub_.endpoint()};
  vltest::TempDir dir_;
  // The space in the name makes each test also check that the path survives as one argument and as
  // one settings value.
  std::string folder_ = dir_.path() + "/my models";
};

TEST_F(ModelsCliTest, ListPullRemove) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  vltest::CliResult r = Run({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // One row for each known model, the same seven that the unknown-name message lists in
  // UsageErrorsExitWithTwo.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  // rfind with position 0 can match at the start alone, so this means "begins with" and leaves the
  // end of the row open. Row 4 below is compared whole.
  EXPECT_EQ(lines[0].rfind("whisper-tiny\tmissing\t147.91 MB\tzh,en\tspeech-to-text\tApache-2.0\topenai/whisper-tiny", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[4], "en_US-ljspeech-medium\tmissing\t60.59 MB\ten\ttext-to-speech\tMIT\trhasspy/piper-voices");
  // The folder is reported on the error stream, so standard output holds nothing but the rows
  // counted above.
  EXPECT_TRUE(Has(r.err, "models folder: " + folder_)) << r.err;

  r = Run({"pull", "whisper-tiny"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "whisper-tiny: model.safetensors 144.06 MB, sha256 checked")) << r.err;
  EXPECT_TRUE(Has(r.err, "whisper-tiny is installed in " + folder_ + "/whisper-tiny")) << r.err;
  EXPECT_EQ(vltest::ReadFile(Weights()), hub_.File(kRepo, "model.safetensors").content);

  r = Run({"list", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(Lines(r.out).at(0), "\"name\":\"whisper-tiny\",\"state\":\"installed\"")) << r.out;

  r = Run({"remove", "whisper-tiny"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RegularFileBytes(Weights()), -1);
  r = Run({"list"});
  EXPECT_EQ(Lines(r.out).at(0).rfind("whisper-tiny\tmissing", 0), 0u) << r.out;
}

TEST_F(ModelsCliTest, TheSettingChoosesTheFolderWhenNoneIsGiven) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  const std::string ini = dir_.file("config.ini");
  vltest::WriteFile(ini, "[App]\nModelsFolder=" + folder_ + "\n");
  // Run would add --models, and a folder on the command line wins over the settings file, so the
  // program is started directly.
  const vltest::CliResult r = vltest::RunCli({"models", "pull", "whisper-tiny", "--settings", ini});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vltest::ReadFile(Weights()), hub_.File(kRepo, "model.safetensors").content);
}

TEST_F(ModelsCliTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{"pull", "whisper-huge"}, "no model is called whisper-huge (known: whisper-tiny, whisper-base, whisper-small, whisper-large-v3-turbo, en_US-ljspeech-medium, en_US-john-medium, en_GB-cori-high)"},
      // A name is shown escaped: it never drives the terminal.
      {{"pull", "\x1b]0;owned\x07\x1b[2J"}, "no model is called \\x1b]0;owned\\x07\\x1b[2J (known: "},
      {{"remove", "../x"}, "no model is called ../x"},
      {{"pull"}, "NAME"},
      {{}, "A subcommand is required"},
      {{"list", "--settings", "/nonexistent/config.ini"}, "no such settings file: /nonexistent/config.ini"},
  };
  for (const Case& c : cases) {
    const vltest::CliResult r = Run(c.args);
    // 2 stands for a request that could not be accepted as given; a pull or remove that was
    // accepted and then failed exits with 1.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // Both streams are searched together, so a case does not depend on which of them carries the
    // message.
    EXPECT_TRUE(Has(r.err + r.out, c.words)) << r.err << r.out;
    EXPECT_FALSE(Has(r.err + r.out, "\x1b")) << "a raw escape reached the terminal";
  }
}

TEST_F(ModelsCliTest, RefusedDownloadsExitWithOneAndSayWhy) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  hub_.File(kRepo, "model.safetensors").corruptBody = true;
  vltest::CliResult r = Run({"pull", "whisper-tiny"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "vocalith-cli: whisper-tiny: model.safetensors: checksum mismatch (sha256 ")) << r.err;
  EXPECT_TRUE(Has(r.err, "the download was removed")) << r.err;
  EXPECT_EQ(RegularFileBytes(Weights()), -1);
  // Unlike after a Ctrl-C, the part must go too: a later pull would resume behind the bad bytes
  // and fail the checksum again.
  EXPECT_EQ(RegularFileBytes(PartPathOf(Weights())), -1);

  hub_.File(kRepo, "model.safetensors").corruptBody = false;
  hub_.File(kRepo, "vocab.json").missing = true;
  // This succeeds although the pull failed, so what that pull left behind counts as something to
  // remove. For a model never pulled, remove exits with 1.
  ASSERT_EQ(Run({"remove", "whisper-tiny"}).exitCode, 0);
  r = Run({"pull", "whisper-tiny"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "HTTP 404: " + hub_.endpoint() + "/openai/whisper-tiny/resolve/main/vocab.json does not exist on the hub"))
      << r.err;

  // The message shows the address as it was given.
  for (const char* given : {"ftp://mirror", "http://", "HTTP:///x"}) {
    // Scoped to one pass of the loop, so the loopback address is back before the next bad one is
    // set.
    vltest::ScopedEnv bad("HF_ENDPOINT", std::string(given));
    r = Run({"pull", "whisper-tiny"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Has(r.err, "vocalith-cli: HF_ENDPOINT=" + std::string(given) + " is no http:// or https:// address with a host"))
        << r.err;
  }
}

TEST_F(ModelsCliTest, KilledPullGoesOnWithARangeRequest) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  // At this rate the 600000 bytes waited for below take about 0.3 s, which leaves the kill to land
  // in the middle of the file.
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 2000000;
  vltest::CliProcess first({"models", "pull", "whisper-tiny", "--models", folder_});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitForPart(600000)) << first.ErrSoFar();
  // SIGKILL cannot be caught, so the program has no chance to tidy up or save its state. What the
  // next pull can use is what was already in the part file.
  first.Signal(SIGKILL);
  first.Wait(std::chrono::seconds(10));
  // Measured after Wait, when no process is writing any more; the exact size is needed for the
  // range check below.
  const int64_t kept = RegularFileBytes(PartPathOf(Weights()));
  ASSERT_GE(kept, 0);
  EXPECT_EQ(RegularFileBytes(Weights()), -1);  // never half-written under the final name

  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 0;
  // Forgets the first pull's request, so that the count below covers the second run alone.
  hub_.ClearRequests();
  const vltest::CliResult r = Run({"pull", "whisper-tiny"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "resumed at byte " + std::to_string(kept) + ", 1 range request(s)")) << r.err;
  const auto gets = hub_.Gets("model.safetensors");
  ASSERT_EQ(gets.size(), 1u);
  // Byte offsets start at 0, so a part of 600000 bytes asks for "bytes=600000-": the first byte
  // not yet there, through to the end.
  EXPECT_EQ(gets[0].range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(vltest::ReadFile(Weights()), hub_.File(kRepo, "model.safetensors").content);
}

TEST_F(ModelsCliTest, TwoProcessesPullingOneModelTakeTurns) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 3000000;  // about a second for the first 3 MB
  hub_.File(kRepo, "model.safetensors").slowBytes = 3000000;
  vltest::CliProcess first({"models", "pull", "whisper-tiny", "--models", folder_});
  // The first pull must already be writing before the second starts, or either could be the one
  // that waits. 100000 bytes arrive in about 0.03 s, well inside the slow first second.
  ASSERT_TRUE(WaitForPart(100000)) << first.ErrSoFar();
  vltest::CliProcess second({"models", "pull", "whisper-tiny", "--models", folder_});
  const vltest::CliResult a = first.Wait(std::chrono::seconds(60));
  const vltest::CliResult b = second.Wait(std::chrono::seconds(60));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  EXPECT_TRUE(Has(b.err, "whisper-tiny: waiting for another download of this model to finish")) << b.err;
  EXPECT_TRUE(Has(b.err, "whisper-tiny: model.safetensors already there")) << b.err;
  // A single request for two processes shows that the second used the first one's file and fetched
  // nothing itself.
  EXPECT_EQ(hub_.Gets("model.safetensors").size(), 1u);
  EXPECT_EQ(vltest::ReadFile(Weights()), hub_.File(kRepo, "model.safetensors").content);
}

// The weights trickle in at 20 kB/s, about 150 s for the whole file, far
// beyond the guard: a pull that ends within it was ended by the Ctrl-C.
TEST_F(ModelsCliTest, CtrlCStopsAtOnceAndKeepsThePart) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  const uint64_t whole = hub_.File(kRepo, "model.safetensors").content.size();
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 20000;
  vltest::CliProcess pull({"models", "pull", "whisper-tiny", "--models", folder_});
  ASSERT_TRUE(WaitForPart(20000)) << pull.ErrSoFar();
  // SIGINT, unlike SIGKILL, can be handled, so here the program is expected to print a message and
  // choose its own exit code.
  pull.Signal(SIGINT);
  const vltest::CliResult r = pull.Wait(std::chrono::seconds(60));
  ASSERT_NE(r.exitCode, -1) << "hung: the Ctrl-C did not end the pull";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "stopped; the same command goes on where it stopped")) << r.err;
  const int64_t kept = RegularFileBytes(PartPathOf(Weights()));
  // What was seen on disk before the signal must still be there after it.
  EXPECT_GE(kept, 20000);
  EXPECT_LT(kept, static_cast<int64_t>(whole)) << "the download ran to its end";
  EXPECT_EQ(RegularFileBytes(Weights()), -1);
}

// A mirror that answers every file with its own page (no checksum, another
// size) gets nothing installed: the pull says why and fails, and the list
// does not call the model installed.
TEST_F(ModelsCliTest, AMirrorServingOtherFilesGetsNothingInstalled) {
  vltest::FakeHub mirror;
  mirror.PutModel("whisper-tiny");
  // Replaces each file the catalogue lists, so whichever one the pull asks for first is a wrong
  // one.
  for (const ModelFileEntry& f : FindCatalogueEntry("whisper-tiny")->files) {
    vltest::HubFile page;
    page.content = "<html><body>mirror</body></html>\n";
    // With no checksum announced, the size is what gives the page away.
    page.noChecksum = true;
    mirror.Put(kRepo, f.name, page);
  }
  // Hides the fixture's endpoint_ until the test returns; hub_ is not contacted here, so the real
  // files are not needed.
  vltest::ScopedEnv endpoint("HF_ENDPOINT", mirror.endpoint());
  vltest::CliResult r = Run({"pull", "whisper-tiny"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // The page is 33 bytes long, against the 1983 expected for config.json.
  const std::string size = std::to_string(std::string("<html><body>mirror</body></html>\n").size());
  EXPECT_TRUE(Has(r.err, "vocalith-cli: whisper-tiny: config.json: the hub announces " + size +
                             " bytes where 1983 are expected; nothing was fetched"))
      << r.err;
  EXPECT_FALSE(Has(r.err, "is installed")) << r.err;
  EXPECT_EQ(RegularFileBytes(folder_ + "/whisper-tiny/config.json"), -1);
  r = Run({"list"});
  EXPECT_EQ(Lines(r.out).at(0).rfind("whisper-tiny\tmissing", 0), 0u) << r.out;
}

TEST_F(ModelsCliTest, RemovingAModelNeverInstalledSaysSo) {
  const vltest::CliResult r = Run({"remove", "whisper-tiny"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "vocalith-cli: whisper-tiny is not installed in " + folder_ + "; nothing was removed")) << r.err;
  EXPECT_FALSE(Has(r.err, "removed from")) << r.err;
}

TEST_F(ModelsCliTest, AModelsFolderThatCannotBeUsedIsAnError) {
  vltest::WriteFile(dir_.file("plain-file"), "x");
  ASSERT_EQ(symlink(dir_.file("gone").c_str(), dir_.file("dangling").c_str()), 0);
  // A link that names itself, the shortest possible loop.
  ASSERT_EQ(symlink(dir_.file("loop").c_str(), dir_.file("loop").c_str()), 0);
  struct Case {
    std::string folder;
    std::string words;
  } cases[] = {
      {dir_.file("plain-file"), "the models folder " + dir_.file("plain-file") + " is a file, not a folder"},
      {dir_.file("dangling"), "the models folder " + dir_.file("dangling") + " is a link to " + dir_.file("gone") +
                                  ", which does not exist"},
      {dir_.file("loop"), "the models folder " + dir_.file("loop") + " is a link loop"},
  };
  for (const Case& c : cases) {
    for (const char* action : {"list", "pull"}) {
      std::vector<std::string> args = {"models", action};
      if (std::string(action) == "pull") args.push_back("whisper-tiny");
      // Run is not used because it would add the fixture's good folder.
      args.insert(args.end(), {"--models", c.folder});
      const vltest::CliResult r = vltest::RunCli(args);
      EXPECT_EQ(r.exitCode, 2) << action << " " << c.folder << ": " << r.err;
      EXPECT_TRUE(Has(r.err, "vocalith-cli: " + c.words)) << r.err;
      // "in the way" is how MakeFolderTree words its failure. Its absence shows that the folder
      // was judged before any attempt to create it.
      EXPECT_FALSE(Has(r.err, "in the way")) << r.err;
    }
  }
  // The pulls were refused before the hub was asked for anything.
  EXPECT_TRUE(hub_.Requests().empty());
}

// The scheme in any letter case, as for the speech service's addresses.
TEST_F(ModelsCliTest, AnUpperCaseSchemeInHfEndpointIsTheSameAddress) {
  if (!RealModel()) GTEST_SKIP() << "the real whisper-tiny cannot be had: " << whyNoRealModel_;
  std::string endpoint = hub_.endpoint();
  // Overwrites the four letters of "http" and leaves "://", host and port as they were.
  endpoint.replace(0, 4, "HTTP");
  vltest::ScopedEnv upper("HF_ENDPOINT", endpoint);
  const vltest::CliResult r = Run({"pull", "whisper-tiny"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The request was recorded by hub_, so the changed address led to the same server.
  EXPECT_EQ(hub_.Gets("model.safetensors").size(), 1u);
}

}  // namespace
}  // namespace vl
