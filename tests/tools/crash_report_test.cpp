// The crash-report component in child processes that crash on purpose: the
// crash text, its upload at the next start, the error path, and the notices
// of a component that cannot be loaded.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/common/test_support.h"
#include "tests/tools/child_run.h"
#include "tests/update/form_server.h"
#include "tools/catchhelper/pending_crashes.h"
#include "update/catch_helper_dll.h"
#include "update/start_texts.h"

namespace vl {
namespace {

std::string Probe() { return vltest::BinDir() + "/crash_probe"; }
std::string Library() { return vltest::BinDir() + "/libcatchhelper.so"; }

std::vector<std::string> Matching(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (const std::string& name : vltest::FilesIn(folder)) {
    if (std::regex_match(name, re)) out.push_back(name);
  }
  return out;
}

const char kWaiting[] = R"(crash-\d+-\d+\.txt)";
const char kDelivered[] = R"(crash-\d+-\d+\.delivered\.txt)";

size_t BacktraceFrames(const std::string& text) {
  const size_t start = text.find("backtrace:\n");
  if (start == std::string::npos) return 0;
  std::istringstream lines(text.substr(start + 11));
  size_t frames = 0;
  for (std::string line; std::getline(lines, line) && line != "end";) {
    if (line.find("[0x") != std::string::npos) ++frames;
  }
  return frames;
}

// One crash of the probe; returns the crash text it left.
std::string CrashOnce(const std::string& folder, const std::string& mode, int signal) {
  const vltest::ChildEnd end = vltest::RunChild({Probe(), Library(), folder, mode});
  EXPECT_TRUE(end.started);
  EXPECT_EQ(end.signal, signal) << mode << " exit " << end.exitCode << " out " << end.out;
  EXPECT_NE(end.out.find("ACTIVE 1"), std::string::npos) << end.out;
  const auto texts = Matching(folder, kWaiting);
  EXPECT_EQ(texts.size(), 1u) << mode;
  EXPECT_TRUE(Matching(folder, R"(\..*)").empty()) << "a half-written or armed file was left";
  return texts.empty() ? std::string() : vltest::ReadFile(folder + "/" + texts[0]);
}

TEST(CrashReportTest, EachKindOfCrashLeavesACompleteText) {
  struct Case {
    const char* mode;
    int signal;
    std::vector<std::string> needles;
  };
  const Case cases[] = {
      {"null", SIGSEGV, {"signal: 11 (SIGSEGV)", "address: 0x0\n"}},
      {"abort", SIGABRT, {"signal: 6 (SIGABRT)"}},
      {"fpe", SIGFPE, {"signal: 8 (SIGFPE)"}},
      {"throw", SIGABRT, {"signal: 6 (SIGABRT)", "exception: uncaught std::runtime_error: probe exception"}},
      {"secret", SIGABRT, {"exception: uncaught std::runtime_error: (message withheld)"}},
      {"ill", SIGILL, {"signal: 4 (SIGILL)"}},
      {"bus", SIGBUS, {"signal: 7 (SIGBUS)"}},
      {"thread-null", SIGSEGV, {"signal: 11 (SIGSEGV)"}},
  };
  for (const Case& c : cases) {
    vltest::TempDir dir;
    const std::string text = CrashOnce(dir.path(), c.mode, c.signal);
    EXPECT_EQ(text.rfind("Vocalith crash report\nversion: 430224001 (V 2.2.4)\n", 0), 0u) << c.mode << text;
    for (const std::string& needle : c.needles) EXPECT_NE(text.find(needle), std::string::npos) << c.mode << text;
    EXPECT_GE(BacktraceFrames(text), 3u) << c.mode << text;
    EXPECT_NE(text.find("CrashOnPurpose"), std::string::npos) << "the crashing function is not named\n" << text;
    EXPECT_EQ(text.find("abc123"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");
  }
}

TEST(CrashReportTest, AStackOverflowIsWrittenFromTheAlternateStack) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "overflow", SIGSEGV);
  EXPECT_NE(text.find("signal: 11 (SIGSEGV)"), std::string::npos) << text;
  EXPECT_GE(BacktraceFrames(text), 3u) << text;
}

TEST(CrashReportTest, ANormalRunLeavesNothing) {
  vltest::TempDir dir;
  const vltest::ChildEnd end = vltest::RunChild({Probe(), Library(), dir.path(), "none"});
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_TRUE(vltest::FilesIn(dir.path()).empty());
}

TEST(CrashReportTest, TheNextStartUploadsTheTextOnce) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "null", SIGSEGV);
  vltest::FormServer server;
  server.SetReply("收到", "text/plain");
  const std::string url = server.base() + "/DoLoadLog.php";
  vltest::ChildEnd next = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "1"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_NE(next.out.find("NOTICE 提示|收到\n"), std::string::npos) << next.out;
  auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].fieldCount, 2u);
  EXPECT_EQ(seen[0].exception, text);
  EXPECT_EQ(seen[0].vform, "430224001");
  // The text stays, marked as passed on, and is not sent again.
  const auto delivered = Matching(dir.path(), kDelivered);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(vltest::ReadFile(dir.file(delivered[0])), text);
  EXPECT_TRUE(Matching(dir.path(), kWaiting).empty());
  next = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "0"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(server.Seen().size(), 1u);
}

TEST(CrashReportTest, AnUploadCutShortByTheProgramsExitWaitsForTheNextStart) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "null", SIGSEGV);
  vltest::FormServer server;
  server.SetReply("slow", "text/plain", 200, 1500);
  const std::string url = server.base() + "/DoLoadLog.php";
  // The probe ends while the server still holds its answer: its shutdown
  // cancels the upload.
  vltest::ChildEnd run = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "0", "400"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "ACTIVE 1\n") << "a cancelled upload shows nothing";
  ASSERT_EQ(Matching(dir.path(), kWaiting).size(), 1u);
  EXPECT_TRUE(Matching(dir.path(), kDelivered).empty());

  server.SetReply("ok", "text/plain");
  run = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "1"});
  EXPECT_NE(run.out.find("NOTICE 提示|ok"), std::string::npos) << run.out;
  EXPECT_EQ(Matching(dir.path(), kDelivered).size(), 1u);
  ASSERT_EQ(server.Seen().size(), 2u) << "the first upload did not start before the exit";
  EXPECT_EQ(server.Seen().back().exception, text);
}

TEST(CrashReportTest, WithTheServerDownTheErrorIsShownAndTheTextSurvives) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "abort", SIGABRT);
  std::string url;
  {
    vltest::FormServer server;
    url = server.base() + "/DoLoadLog.php";
  }
  const vltest::ChildEnd next = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "1"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_NE(next.out.find(std::string("NOTICE 错误|") + curl_easy_strerror(CURLE_COULDNT_CONNECT)),
            std::string::npos)
      << next.out;
  const auto kept = Matching(dir.path(), R"(crash-\d+-\d+(\.delivered)?\.txt)");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(vltest::ReadFile(dir.file(kept[0])), text);
}

TEST(CrashReportTest, AComponentThatCannotLoadGivesItsNoticeAndTheStartGoesOn) {
  vltest::TempDir dir;
  const vltest::ChildEnd end = vltest::RunChild({Probe(), dir.file("libcatchhelper.so"), dir.path(), "none"});
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.out, "NOTICE 提示|无法加载DLL,catchhelper.dll\nACTIVE 0\n");

  struct Case {
    std::string path;
    const char* notice;
  };
  const Case cases[] = {
      {vltest::BinDir() + "/libvl_test_noexport.so", kCatchExportMissing},
      {vltest::BinDir() + "/libvl_test_nullexport.so", kCatchExportNull},
      {"", kCatchLoadFailed},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> notices;
    CCatchHelperDll holder([&](const std::string& t, const std::string& x) { notices.emplace_back(t, x); }, c.path);
    EXPECT_EQ(holder.Manager(), nullptr) << c.path;
    ASSERT_EQ(notices.size(), 1u) << c.path;
    EXPECT_EQ(notices[0].first, "提示");
    EXPECT_EQ(notices[0].second, c.notice);
  }
}

TEST(CrashReportTest, OrphansOfEndedRunsAreRecoveredAndLiveOnesLeftAlone) {
  vltest::TempDir dir;
  const std::string folder = dir.path() + "/";
  vltest::WriteFile(folder + ".armed-999999999-aaaaaa", "Vocalith crash report\ncut short");
  vltest::WriteFile(folder + ".armed-999999998-bbbbbb", "");
  vltest::WriteFile(folder + ".armed-1-cccccc", "held");
  vltest::WriteFile(folder + ".sending-999999997-crash-5-7.txt", "was being sent");
  vltest::WriteFile(folder + ".arming-999999996-dddddd", "");
  const std::string mine = ".arming-" + std::to_string(getpid()) + "-eeeeee";
  vltest::WriteFile(folder + mine, "");
  const int held = open((folder + ".armed-1-cccccc").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RecoverOrphans(folder);
  close(held);
  EXPECT_TRUE(vltest::ReadFile(folder + ".armed-999999998-bbbbbb").empty());
  EXPECT_EQ(access((folder + ".armed-999999998-bbbbbb").c_str(), F_OK), -1) << "an empty orphan stays";
  EXPECT_EQ(vltest::ReadFile(folder + ".armed-1-cccccc"), "held");
  EXPECT_EQ(access((folder + ".arming-999999996-dddddd").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder + mine).c_str(), F_OK), 0) << "a live run's file in the making was taken";
  const auto waiting = WaitingCrashTexts(folder);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[1], "crash-5-7.txt");
  EXPECT_NE(waiting[0].find("-999999999.txt"), std::string::npos) << waiting[0];
  EXPECT_EQ(vltest::ReadFile(folder + waiting[0]), "Vocalith crash report\ncut short");

  // Two starts at once: only one of them takes a text.
  std::string a, b;
  EXPECT_TRUE(ClaimCrashText(folder, "crash-5-7.txt", &a));
  EXPECT_FALSE(ClaimCrashText(folder, "crash-5-7.txt", &b));
  MarkDelivered(folder, "crash-5-7.txt", a, 1);
  EXPECT_EQ(vltest::ReadFile(folder + "crash-5-7.delivered.txt"), "was being sent");
}

}  // namespace
}  // namespace vl
