// vocalith-cli stt with a models folder that is damaged or cannot be used:
// a damaged Whisper model is said before the work with the command that
// repairs it, a model file nested too deep fails the item in words (no
// abort, nothing left behind), and a folder that is a file or a broken
// link is an error, never a quiet fallback to pocketsphinx.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"
#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/whisper/whisper_test_util.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// whisper-tiny as the store installs it, in the folder the tests share.
std::string TinyFolder(std::string* why) {
  const vl::ModelStore store(VL_TEST_MODELS_DIR, vl::HubEndpoint());
  if (!store.FindModel("whisper-tiny", nullptr).empty()) return store.ModelFolder("whisper-tiny");
  const vl::PullResult r = store.Pull("whisper-tiny", nullptr, nullptr);
  if (!r.ok()) *why = r.reason;
  return r.ok() ? store.ModelFolder("whisper-tiny") : "";
}

// A models folder of its own holding whisper-tiny: links to the shared
// files, except the one a case spoils, which is a file of its own.
class ModelFolderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    tiny_ = TinyFolder(&why);
    if (tiny_.empty()) GTEST_SKIP() << "whisper-tiny cannot be had: " << why;
    const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
    if (recs.empty()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    wav_ = recs[0].wav;
    fs::create_directories(Model());
    for (const auto& e : fs::directory_iterator(tiny_)) {
      const std::string name = e.path().filename().string();
      if (name[0] == '.') continue;
      fs::create_symlink(e.path(), Model() + "/" + name);
    }
  }
  std::string Models() const { return dir_.file("models"); }
  std::string Model() const { return Models() + "/whisper-tiny"; }
  void Replace(const std::string& file, const std::string& bytes) {
    fs::remove(Model() + "/" + file);
    vltest::WriteFile(Model() + "/" + file, bytes);
  }
  // stt in a data folder of its own, so what the run leaves there shows.
  vltest::CliResult Stt(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"stt", "--service", "local", "--out", out_.path(), "--models", Models()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(wav_);
    vltest::ScopedEnv data("XDG_DATA_HOME", data_.path());
    return vltest::RunCli(args);
  }
  std::vector<std::string> LeftInTemp() const {
    const std::string temp = data_.path() + "/Vocalith/temp";
    return fs::is_directory(temp) ? vltest::FilesIn(temp) : std::vector<std::string>();
  }

  vltest::TempDir dir_, out_, data_;
  std::string tiny_, wav_;
};

TEST_F(ModelFolderCli, ADamagedModelIsSaidBeforeTheWorkWithTheCommandThatRepairsIt) {
  Replace("model.safetensors", std::string(1000, '\0'));
  const std::string damaged =
      "warning: model whisper-tiny is damaged (model.safetensors has 1000 bytes where 151061672 were expected); "
      "run: vocalith-cli models pull whisper-tiny";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--language", "en"}, 0},
      {{"--language", "zh"}, 2},
  };
  for (const Case& c : cases) {
    const vltest::CliResult r = Stt(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const size_t said = r.err.find(damaged);
    EXPECT_NE(said, std::string::npos) << r.err;
    // Before the work: ahead of any line about the file.
    const size_t file = r.err.find(fs::path(wav_).filename().string());
    if (file != std::string::npos) {
      EXPECT_LT(said, file) << r.err;
    }
  }
}

TEST_F(ModelFolderCli, ADeeplyNestedVocabularyFailsTheItemInWords) {
  // Of the catalogue's size, so the store takes the model as installed.
  std::string vocab = "{\"a\": " + std::string(300000, '[') + std::string(300000, ']') + "}";
  vocab.resize(835550, ' ');
  Replace("vocab.json", vocab);
  const vltest::CliResult r = Stt({"--language", "en", "--json"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Has(r.out, "vocab.json is not valid JSON")) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "\"ok\":false")) << r.out;
  EXPECT_FALSE(Has(r.err, "stackLimit")) << r.err;
  EXPECT_TRUE(vltest::FilesIn(out_.path()).empty()) << "a part or output was left";
  EXPECT_TRUE(LeftInTemp().empty()) << "the run folder was left";
}

TEST_F(ModelFolderCli, AModelsFolderThatCannotBeUsedIsAnErrorNotAFallback) {
  vltest::WriteFile(dir_.file("plain-file"), "x");
  fs::create_symlink(dir_.file("gone"), dir_.file("dangling"));
  fs::create_symlink(dir_.file("loop"), dir_.file("loop"));
  struct Case {
    std::string folder, words;
  } cases[] = {
      {dir_.file("plain-file"), " is a file, not a folder"},
      {dir_.file("dangling"), " is a link to " + dir_.file("gone") + ", which does not exist"},
      {dir_.file("loop"), " is a link loop"},
  };
  for (const Case& c : cases) {
    const vltest::CliResult r = vltest::RunCli({"stt", "--service", "local", "--out", out_.path(), "--models", c.folder, wav_});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "vocalith-cli: the models folder " + c.folder + c.words)) << r.err;
    EXPECT_FALSE(Has(r.err, "pocketsphinx")) << r.err;
    EXPECT_TRUE(vltest::FilesIn(out_.path()).empty());
  }
}

}  // namespace
