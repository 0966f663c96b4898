// A mixed batch (text to speech and speech to text, two vocalith-cli runs
// at once) against a service on 127.0.0.1 that answers with faults at
// seeded points: err_no values, garbage JSON, replies cut mid-body, replies
// after the time-out, bodies past 64 MiB, bodies at 1 byte/s, the service
// going away (connections refused) and the output and data disks filling
// up. Every item must end as a correct output reported ok or a failure with
// a reason; nothing existing is overwritten, no part or temp file is left,
// nothing hangs.
//
// Longer by hand: fault_batch_test --seed=N --items=M (or VL_FAULT_SEED,
// VL_FAULT_ITEMS).
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/speech_server.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/fault_backend.h"
#include "tests/cli/scratch_disk.h"
#include "tests/common/test_support.h"

namespace {

using namespace std::chrono_literals;
using vltest::CliProcess;
using vltest::CliResult;
using vltest::Fault;
using vltest::TempDir;

// The bound on the whole batch: a run still going then counts as a hang.
// Recognition paces itself at a second per chunk, so it grows with the items.
std::chrono::seconds BatchBound(int items) { return std::max(std::chrono::seconds(150), items * 2s); }
constexpr int kNetworkTimeoutSeconds = 1;
constexpr int kRecognitionRate = 16000;

long long Flag(const char* name, const char* env, long long def) {
  const std::string prefix = std::string("--") + name + "=";
  for (const std::string& arg : ::testing::internal::GetArgvs()) {
    if (arg.rfind(prefix, 0) == 0) return std::atoll(arg.c_str() + prefix.size());
  }
  const char* value = std::getenv(env);
  return value && *value ? std::atoll(value) : def;
}

double Duration(const std::string& path) {
  std::string out;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                   "default=noprint_wrappers=1:nokey=1", path},
                  &out);
  return out.empty() ? -1 : std::atof(out.c_str());
}

// The files' JSON lines of a run.
std::vector<Json::Value> JsonLines(const std::string& text) {
  std::vector<Json::Value> lines;
  std::istringstream in(text);
  std::string line;
  Json::CharReaderBuilder builder;
  while (std::getline(in, line)) {
    Json::Value v;
    std::string errors;
    std::istringstream one(line);
    // The run's closing summary is not a file's line.
    if (Json::parseFromStream(builder, one, &v, &errors) && !v.isMember("summary")) lines.push_back(v);
  }
  return lines;
}

// What the service did wrong, in the words a network or service failure
// is reported with.
bool IsServiceReason(const std::string& e) {
  for (const char* word : {"service", "connection", "too poor to be recognised"}) {
    if (e.find(word) != std::string::npos) return true;
  }
  return false;
}

bool IsDiskReason(const std::string& e) {
  for (const char* word : {"full", "space", "not writable", "write", "disk"}) {
    if (e.find(word) != std::string::npos) return true;
  }
  return false;
}

// Every hidden or part-looking file under a folder, and every file at all
// under the data folder's temp/.
std::vector<std::string> Leftovers(const std::string& outDir, const std::string& dataDir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(outDir, ec)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' || name.find(".part") != std::string::npos) found.push_back(e.path().string());
  }
  const std::string temp = dataDir + "/Vocalith/temp";
  for (const auto& e : std::filesystem::recursive_directory_iterator(temp, ec)) found.push_back(e.path().string());
  return found;
}

struct Item {
  bool speech = false;  // a recording to recognise, else a text to speak
  int number = 0;
  std::string source;
  size_t pcmBytes = 0;       // recordings: the recognition PCM's size
  std::string existing;      // a file of known content where the output would go
  std::string existingText;
};

struct Tally {
  int ok = 0, failed = 0;
  std::map<std::string, int> reasons;
  std::vector<std::string> wrongs;
  void Wrong(const Item& item, const std::string& what) {
    wrongs.push_back(item.source + ": " + what);
  }
};

class FaultBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"sox", "lame", "ffprobe"}) ASSERT_TRUE(vltest::HaveTool(tool)) << tool;
    const std::string wav = src.file("tone.wav");
    ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine",
                               "440", "vol", "0.5"}),
              0);
    const std::string mp3 = src.file("tone.mp3");
    ASSERT_EQ(vltest::RunTool({"lame", "--quiet", "-b", "32", wav, mp3}), 0);
    replyMp3 = vltest::ReadFile(mp3);
    replySeconds = Duration(mp3);
    ASSERT_GT(replySeconds, 0.3);
  }

  void MakeItems(int count, const std::string& outDir) {
    for (int n = 0; n < count; ++n) {
      Item item;
      item.number = n;
      item.speech = n % 3 == 2;  // a third: recognition waits a second per chunk
      char name[32];
      std::snprintf(name, sizeof name, item.speech ? "rec%03d" : "item%03d", n);
      item.source = src.file(std::string(name) + (item.speech ? ".wav" : ".txt"));
      if (item.speech) {
        // A length of its own per recording: the service's text names it.
        const long long samples = kRecognitionRate + 160LL * n;
        item.pcmBytes = static_cast<size_t>(samples) * 2;
        EXPECT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", item.source, "synth",
                                   std::to_string(samples / double(kRecognitionRate)), "sine", "300", "vol", "0.5"}),
                  0);
      } else {
        vltest::WriteFile(item.source, vltest::ItemText(n));
      }
      if (n % 5 == 0) {
        item.existing = outDir + "/" + name + (item.speech ? ".txt" : ".mp3");
        item.existingText = "existing file " + std::to_string(n) + ", not to be touched";
        vltest::WriteFile(item.existing, item.existingText);
      }
      items.push_back(item);
    }
  }

  TempDir src;
  std::string replyMp3;
  double replySeconds = 0;
  std::vector<Item> items;
};

// One scheduled event of the batch, due once the service has seen `at`
// requests.
struct Event {
  enum Kind { kOutage, kFillOutput, kFillData } kind;
  int at;
  bool done = false;
};

TEST_F(FaultBatchTest, EveryItemEndsCorrectOrWithItsReason) {
  const unsigned long long seed = static_cast<unsigned long long>(Flag("seed", "VL_FAULT_SEED", 15));
  const int count = static_cast<int>(Flag("items", "VL_FAULT_ITEMS", 50));
  std::srand(static_cast<unsigned>(seed));

  vltest::ScratchDisk outDisk(4 << 20), dataDisk(16 << 20);
  const bool disks = outDisk.mounted() && dataDisk.mounted();
  TempDir plainOut, plainData;
  if (!disks) std::printf("disk-full faults skipped: %s\n", (outDisk.mounted() ? dataDisk : outDisk).why().c_str());
  const std::string outDir = disks ? outDisk.path() : plainOut.path();
  const std::string dataDir = disks ? dataDisk.path() : plainData.path();
  MakeItems(count, outDir);

  auto backend = std::make_shared<vltest::FaultBackend>(seed, replyMp3, kNetworkTimeoutSeconds * 1000 + 700, 25);
  vl::SpeechServer server(backend);
  ASSERT_TRUE(server.Start(vl::SpeechServerOptions{}));
  const int port = server.port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string settings = src.file("config.ini");
  vltest::WriteFile(settings, "[App]\nAppID=1\nAPIKey=k\nSecretKey=s\nEngine=cloud\nTokenUrl=" + base +
                                  "\nSynthesisUrl=" + base + "\nRecognitionUrl=" + base +
                                  "\nNetworkTimeout=" + std::to_string(kNetworkTimeoutSeconds) + "\n");

  // The events fall inside the batch's requests (about one per item, and
  // none for the items a full disk or an outage ends at once).
  std::vector<Event> events;
  const int span = std::max(4, count * 2 / 3);
  for (int i = 0; i < 2; ++i) events.push_back({Event::kOutage, 3 + std::rand() % span});
  if (disks) {
    events.push_back({Event::kFillOutput, 3 + std::rand() % span});
    events.push_back({Event::kFillData, 3 + std::rand() % span});
  }

  std::vector<std::string> tts = {"tts", "--service", "cloud", "--settings", settings, "--json",
                                  "--format", "mp3", "--out", outDir};
  std::vector<std::string> stt = {"stt", "--service", "cloud", "--settings", settings, "--json",
                                  "--format", "txt", "--jobs", "4", "--out", outDir};
  for (const Item& item : items) (item.speech ? stt : tts).push_back(item.source);

  // The runs' own data folder, on the small disk; the test's is put back.
  const std::string ownData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  auto ttsRun = std::make_unique<CliProcess>(tts);
  auto sttRun = std::make_unique<CliProcess>(stt);
  setenv("XDG_DATA_HOME", ownData.c_str(), 1);

  // An outage or a full disk lasts until the next item is reported (or
  // two seconds): long enough to be met, short enough to leave the rest of
  // the batch to the other faults.
  int outages = 0, fills = 0;
  auto reportedSoFar = [&] {
    size_t lines = 0;
    for (CliProcess* run : {ttsRun.get(), sttRun.get()}) {
      const std::string out = run->OutSoFar();
      lines += static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    return lines;
  };
  auto holdForOneOutcome = [&] {
    const size_t before = reportedSoFar();
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (reportedSoFar() == before && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(200us);
  };
  auto serve = [&] {
    for (Event& e : events) {
      if (e.done || backend->requests() < e.at) continue;
      e.done = true;
      if (e.kind == Event::kOutage) {
        server.Stop();  // connections now are refused
        holdForOneOutcome();
        vl::SpeechServerOptions again;
        again.port = port;
        ASSERT_TRUE(server.Start(again));
        ++outages;
      } else {
        vltest::ScratchDisk& disk = e.kind == Event::kFillOutput ? outDisk : dataDisk;
        disk.Fill();
        holdForOneOutcome();
        disk.Free();
        ++fills;
      }
    }
  };
  CliResult results[2];
  CliProcess* runs[2] = {ttsRun.get(), sttRun.get()};
  bool ended[2] = {false, false};
  double runSeconds[2] = {0, 0};
  // Poll both runs against the one bound, serving events meanwhile.
  while (!(ended[0] && ended[1])) {
    serve();
    for (int i = 0; i < 2; ++i) {
      if (ended[i]) continue;
      const bool late = std::chrono::steady_clock::now() - start > BatchBound(count);
      if (!runs[i]->Exited() && !late) continue;
      results[i] = runs[i]->Wait(late ? 0ms : 1000ms);
      ended[i] = true;
      runSeconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::this_thread::sleep_for(20ms);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (Event& e : events) e.done = true;

  Tally tally;
  std::map<std::string, Json::Value> reported;
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(results[i].exitCode, -1) << "run " << i << " did not end within the bound:\n" << results[i].err;
    for (const Json::Value& line : JsonLines(results[i].out)) reported[line["source"].asString()] = line;
  }
  std::set<std::string> expectedFiles;
  for (const Item& item : items) {
    if (!item.existing.empty()) {
      expectedFiles.insert(item.existing);
      if (vltest::ReadFile(item.existing) != item.existingText) tally.Wrong(item, "an existing file was overwritten");
    }
    auto it = reported.find(item.source);
    if (it == reported.end()) {
      tally.Wrong(item, "no outcome reported");
      continue;
    }
    const Json::Value& o = it->second;
    const std::string output = o["output"].asString();
    const std::string error = o["error"].asString();
    const std::string key = item.speech ? "r" + std::to_string(item.pcmBytes) : "s" + std::to_string(item.number);
    bool networkFault = outages > 0;
    for (Fault f : backend->FaultsOf(key)) networkFault = networkFault || f != Fault::kNone;
    if (o["ok"].asBool()) {
      if (!item.existing.empty() && output == item.existing) tally.Wrong(item, "reported ok onto an existing file");
      expectedFiles.insert(output);
      if (item.speech) {
        const std::string text = vltest::ReadFile(output);
        if (text != vltest::HeardText(item.pcmBytes)) {
          tally.Wrong(item, "reported ok with text \"" + text.substr(0, 80) + "\"");
          continue;
        }
      } else {
        const double d = Duration(output);
        if (std::fabs(d - replySeconds) > 0.15) {
          tally.Wrong(item, "reported ok with " + std::to_string(d) + " s of audio, not " +
                                std::to_string(replySeconds));
          continue;
        }
      }
      ++tally.ok;
      continue;
    }
    if (error.empty()) {
      tally.Wrong(item, "failed without a reason");
      continue;
    }
    if (o["partial"].asBool()) {
      expectedFiles.insert(output);
      // One chunk per recording here: nothing can be partly recognised.
      tally.Wrong(item, "a partial output kept: " + output);
      continue;
    }
    if (!output.empty() && std::filesystem::exists(output) && output != item.existing) {
      tally.Wrong(item, "failed but left " + output);
      continue;
    }
    // A full disk is no network failure, and neither is a bad source file.
    if (!(networkFault && IsServiceReason(error)) && !(fills > 0 && IsDiskReason(error))) {
      tally.Wrong(item, "failed with \"" + error + "\", which is not what went wrong");
      continue;
    }
    ++tally.failed;
    tally.reasons[error]++;
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(outDir, ec)) {
    if (!expectedFiles.count(e.path().string())) tally.wrongs.push_back("stray file " + e.path().string());
  }
  for (const std::string& left : Leftovers(outDir, dataDir)) tally.wrongs.push_back("left over: " + left);

  std::printf("\nfault injection, seed %llu, %d items, %.1f s (text to speech %.1f s, speech to text %.1f s)\n",
              seed, count, seconds, runSeconds[0], runSeconds[1]);
  std::printf("  %-28s %5s\n", "fault", "count");
  int injected = 0;
  for (const auto& [fault, n] : backend->FaultCounts()) {
    std::printf("  %-28s %5d\n", vltest::FaultName(fault), n);
    injected += n;
  }
  std::printf("  %-28s %5d\n", "service gone (refused)", outages);
  std::printf("  %-28s %5d\n", "disk filled", fills);
  std::printf("  %-28s %5d  (%d requests)\n", "total", injected + outages + fills, backend->requests());
  std::printf("  outcomes: ok %d, failed with reason %d, wrong %d\n", tally.ok, tally.failed,
              static_cast<int>(tally.wrongs.size()));
  for (const auto& [reason, n] : tally.reasons) std::printf("    %3d x %s\n", n, reason.c_str());
  for (const std::string& w : tally.wrongs) std::printf("  WRONG %s\n", w.c_str());
  std::fflush(stdout);
  EXPECT_TRUE(tally.wrongs.empty());
  EXPECT_EQ(tally.ok + tally.failed, count);
  // 0 only when every file of the run was converted.
  int failedIn[2] = {0, 0};
  for (const Item& item : items) {
    auto it = reported.find(item.source);
    if (it == reported.end() || !it->second["ok"].asBool()) failedIn[item.speech ? 1 : 0]++;
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(results[i].exitCode, failedIn[i] ? 1 : 0) << results[i].err;
}

}  // namespace
