// The crash-report component in child processes that crash on purpose: the
// crash text, its upload at the next start, the error path, and the notices
// of a component that cannot be loaded.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "crash/catch_helper_dll.h"
#include "crash/crash_texts.h"
#include "crash/dump_catch_interface.h"
#include "tests/common/form_server.h"
#include "tests/common/test_support.h"
#include "tests/tools/child_run.h"
#include "tools/catchhelper/pending_crashes.h"

namespace vl {
namespace {

std::string Probe() { return vltest::BinDir() + "/crash_probe"; }
std::string Library() { return vltest::BinDir() + "/libcatchhelper.so"; }

// The whole name has to match, not a part of it: crash-5-7.delivered.txt does not count as
// kWaiting. Names beginning with a dot are listed too, which the checks for claimed and armed
// files need.
std::vector<std::string> Matching(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (const std::string& name : vltest::FilesIn(folder)) {
    if (std::regex_match(name, re)) out.push_back(name);
  }
  return out;
}

// What the probe's allocator prints when a signal handler allocates.
const char kAllocationInHandler[] = "ALLOCATION IN A SIGNAL HANDLER";

// A text's state is kept in its file name. It starts as crash-5-7.txt, goes through failed-1 and
// failed-2 to unsent when uploads keep failing, and becomes delivered once one succeeds. The five
// patterns exclude one another, so a match tells the state.
const char kWaiting[] = R"(crash-\d+-\d+\.txt)";
const char kDelivered[] = R"(crash-\d+-\d+\.delivered\.txt)";
const char kFailedOnce[] = R"(crash-\d+-\d+\.failed-1\.txt)";
const char kFailedTwice[] = R"(crash-\d+-\d+\.failed-2\.txt)";
const char kUnsent[] = R"(crash-\d+-\d+\.unsent\.txt)";

// A probe run beside the test that ends only once released (its standard
// input closed): the test first waits for what it watches, so no timing
// decides what the probe's exit cuts short.
class HeldProbe {
 public:
  // The word stdin has to land in the probe's WAIT place, so argv must already hold the library,
  // folder, mode and log address. Without the address, stdin would be taken for it and the probe
  // would not wait. If no pipe can be made, nothing runs and End returns a ChildEnd with started
  // false.
  explicit HeldProbe(std::vector<std::string> argv) {
    argv.push_back("stdin");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    release_ = fds[1];
    // RunChild blocks until the child ends, so it needs a thread of its own. It takes over the
    // read end and closes it; the write end stays here and, being close-on-exec, is not inherited
    // by the probe, which would otherwise hold its own input open.
    run_ = std::async(std::launch::async, [argv, in = fds[0]] { return vltest::RunChild(argv, {}, in); });
  }
  ~HeldProbe() { End(); }
  // The close must come before get: the probe exits only at the end of its input, so the other
  // order would wait forever. After one call the descriptor is -1 and the future is empty, so the
  // destructor's second call does nothing.
  vltest::ChildEnd End() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    return run_.valid() ? run_.get() : vltest::ChildEnd{};
  }

 private:
  int release_ = -1;
  std::future<vltest::ChildEnd> run_;
};

// Waits until one name matches the pattern and no text is claimed any more
// (the component has finished with it); the two minutes are a hang guard.
bool WaitForName(const std::string& folder, const std::string& pattern) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < until) {
    // Exactly one match is asked for, so two texts in the same state run into the time limit and
    // give false.
    if (Matching(folder, pattern).size() == 1 && Matching(folder, R"(\.sending-.*)").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string LogUrl(const vltest::FormServer& server) { return server.base() + "/DoLoadLog.php"; }

// Counts the lines holding "[0x" between the backtrace heading and the line "end". The 11 is the
// length of "backtrace:\n"; a text without that heading has 0 frames.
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
  EXPECT_EQ(end.out.find(kAllocationInHandler), std::string::npos) << mode << ": the crash handler allocated";
  EXPECT_EQ(end.signal, signal) << mode << " exit " << end.exitCode << " out " << end.out;
  EXPECT_NE(end.out.find("ACTIVE 1"), std::string::npos) << end.out;
  const auto texts = Matching(folder, kWaiting);
  EXPECT_EQ(texts.size(), 1u) << mode;
  // A leading dot marks the working names, such as .armed- and .sending-; a finished crash leaves
  // none of them behind.
  EXPECT_TRUE(Matching(folder, R"(\..*)").empty()) << "a half-written or armed file was left";
  return texts.empty() ? std::string() : vltest::ReadFile(folder + "/" + texts[0]);
}

TEST(CrashReportTest, EachKindOfCrashLeavesACompleteText) {
  struct Case {
    const char* mode;
    int signal;
    std::vector<std::string> needles;
  };
  // An uncaught exception ends in abort, so throw and secret expect SIGABRT plus an exception
  // line. The secret row's message contains token=abc123; the text must say it was withheld, and
  // the check for abc123 below covers the rest of the text as well.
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
    // rfind with position 0 can match only at the very start, so this tests that the text begins
    // with these two lines.
    EXPECT_EQ(text.rfind("Vocalith crash report\nversion: 430224001 (V 2.2.4)\n", 0), 0u) << c.mode << text;
    for (const std::string& needle : c.needles) EXPECT_NE(text.find(needle), std::string::npos) << c.mode << text;
    EXPECT_GE(BacktraceFrames(text), 3u) << c.mode << text;
    EXPECT_NE(text.find("CrashOnPurpose"), std::string::npos) << "the crashing function is not named\n" << text;
    EXPECT_EQ(text.find("abc123"), std::string::npos);
    // The closing line shows that the handler got through the whole text before the process died.
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");
  }
}

TEST(CrashReportTest, AStackOverflowIsWrittenFromTheAlternateStack) {
  vltest::TempDir dir;
  // The main thread's stack is used up when the signal arrives, so a handler running on that same
  // stack could write nothing. CrashOnPurpose is not looked for here: its frame lies beneath the
  // whole depth of the recursion.
  const std::string text = CrashOnce(dir.path(), "overflow", SIGSEGV);
  EXPECT_NE(text.find("signal: 11 (SIGSEGV)"), std::string::npos) << text;
  EXPECT_GE(BacktraceFrames(text), 3u) << text;
}

// The probe's allocator guard, which keeps the crash handler to
// async-signal-safe calls, is live: an allocation in a handler running on
// the alternate stack ends the probe with its line.
TEST(CrashReportTest, TheAllocationGuardCatchesAHandlerThatAllocates) {
  vltest::TempDir dir;
  const vltest::ChildEnd end = vltest::RunChild({Probe(), Library(), dir.path(), "alloc-on-signal-stack"});
  if (end.out.find("NO ALLOCATION GUARD") != std::string::npos)
    GTEST_SKIP() << "a sanitizer build: its runtime owns the allocator, and the probe has no guard";
  EXPECT_EQ(end.exitCode, 97) << end.out;
  EXPECT_NE(end.out.find(kAllocationInHandler), std::string::npos) << end.out;
}

TEST(CrashReportTest, ANormalRunLeavesNothing) {
  vltest::TempDir dir;
  const vltest::ChildEnd end = vltest::RunChild({Probe(), Library(), dir.path(), "none"});
  EXPECT_EQ(end.exitCode, 0);
  // No armed file may remain either, or a later start could take it for the remains of a crash.
  EXPECT_TRUE(vltest::FilesIn(dir.path()).empty());
}

TEST(CrashReportTest, TheNextStartUploadsTheTextOnce) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "null", SIGSEGV);
  vltest::FormServer server;
  server.SetReply("收到", "text/plain");
  const std::string url = server.base() + "/DoLoadLog.php";
  // The final 1 makes the probe wait for one notice, at most 30 seconds, before it exits. Leaving
  // at once could cancel the upload.
  vltest::ChildEnd next = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "1"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_NE(next.out.find("NOTICE 提示|收到\n"), std::string::npos) << next.out;
  auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].fieldCount, 2u);
  EXPECT_EQ(seen[0].exception, text);
  // This is the upload's own versionInfo, not the longer version string with "(V 2.2.4)" that
  // heads the crash text.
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
  server.SetReply("never", "text/plain", 200, 600000);  // held until the server stops
  const std::string url = LogUrl(server);
  {
    HeldProbe run({Probe(), Library(), dir.path(), "none", url});
    // Only when the request has arrived is the upload surely under way, so ending the probe now
    // cuts it off in the middle instead of before it began.
    ASSERT_TRUE(server.WaitSeen(1)) << "the upload never reached the server";
    // The probe ends while the server holds its answer: its shutdown
    // cancels the upload.
    const vltest::ChildEnd end = run.End();
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.out, "ACTIVE 1\n") << "a cancelled upload shows nothing";
  }
  // Waiting as it was: a cut-short upload is no failed try.
  ASSERT_EQ(Matching(dir.path(), kWaiting).size(), 1u) << vltest::FilesIn(dir.path()).size();
  EXPECT_TRUE(Matching(dir.path(), kDelivered).empty());

  server.SetReply("ok", "text/plain");
  const vltest::ChildEnd run = vltest::RunChild({Probe(), Library(), dir.path(), "none", url, "1"});
  EXPECT_NE(run.out.find("NOTICE 提示|ok"), std::string::npos) << run.out;
  EXPECT_EQ(Matching(dir.path(), kDelivered).size(), 1u);
  // The request that was cut short counts too: the server had received it, though the probe never
  // got an answer.
  ASSERT_EQ(server.Seen().size(), 2u);
  EXPECT_EQ(server.Seen().back().exception, text);
}

TEST(CrashReportTest, WithTheServerDownTheErrorIsShownAndTheTextSurvives) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "abort", SIGABRT);
  std::string url;
  {
    // The server lives just long enough to give an address. Once it is gone nobody listens on that
    // port, and the connection is refused.
    vltest::FormServer server;
    url = LogUrl(server);
  }
  HeldProbe run({Probe(), Library(), dir.path(), "none", url});
  ASSERT_TRUE(WaitForName(dir.path(), kFailedOnce));
  const vltest::ChildEnd next = run.End();
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_NE(next.out.find(std::string("NOTICE 错误|") + curl_easy_strerror(CURLE_COULDNT_CONNECT)),
            std::string::npos)
      << next.out;
  // The pattern allows for any state in the name, so a second copy left under another name would
  // be caught as well.
  const auto kept = Matching(dir.path(), R"(crash-\d+-\d+.*\.txt)");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(vltest::ReadFile(dir.file(kept[0])), text);
  EXPECT_TRUE(Matching(dir.path(), kDelivered).empty()) << "a text that never arrived was marked delivered";
}

// Every way an upload can fail to reach the service leaves the text
// waiting with one failed try; a later start with the service up sends it.
TEST(CrashReportTest, AFailedUploadIsSentAgainAtALaterStart) {
  ASSERT_TRUE(vltest::HaveTool("openssl"));
  vltest::TempDir keys;
  const std::string cert = keys.file("cert.pem"), key = keys.file("key.pem");
  ASSERT_EQ(vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                             cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                             "subjectAltName=IP:127.0.0.1,DNS:localhost"}),
            0);
  enum class Kind { kClosedPort, kCutConnection, kUntrustedTls, kBusyStatus };
  struct Case {
    const char* name;
    Kind kind;
    std::string notice;  // the start of the notice the failed start shows
  };
  // The title tells the two sorts of failure apart. Where no full answer came, the error title is
  // shown with curl's text; the 503 did bring an answer, so its body appears under the ordinary
  // title, yet it still counts as a failed try. For TLS only the title is checked.
  const Case cases[] = {
      {"closed port", Kind::kClosedPort, std::string("NOTICE 错误|") + curl_easy_strerror(CURLE_COULDNT_CONNECT)},
      {"cut connection", Kind::kCutConnection, std::string("NOTICE 错误|") + curl_easy_strerror(CURLE_PARTIAL_FILE)},
      {"untrusted TLS", Kind::kUntrustedTls, "NOTICE 错误|"},
      {"503 reply", Kind::kBusyStatus, "NOTICE 提示|busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir dir;
    const std::string text = CrashOnce(dir.path(), "abort", SIGABRT);
    std::unique_ptr<vltest::FormServer> failing =
        c.kind == Kind::kUntrustedTls ? std::make_unique<vltest::FormServer>(cert, key)
                                      : std::make_unique<vltest::FormServer>();
    // The address is taken while the server still runs; Stop, for the closed port, comes after it.
    const std::string url = LogUrl(*failing);
    if (c.kind == Kind::kClosedPort) failing->Stop();
    if (c.kind == Kind::kCutConnection) failing->CutReplies();
    if (c.kind == Kind::kBusyStatus) failing->SetReply("busy", "text/plain", 503);
    {
      HeldProbe run({Probe(), Library(), dir.path(), "none", url});
      // The failed name has to be there before the probe is released. An upload cancelled by the
      // exit is not counted as a try, and the text would keep its plain waiting name.
      ASSERT_TRUE(WaitForName(dir.path(), kFailedOnce)) << "no failed try recorded";
      const vltest::ChildEnd end = run.End();
      EXPECT_EQ(end.exitCode, 0);
      EXPECT_NE(end.out.find(c.notice), std::string::npos) << end.out;
    }
    EXPECT_TRUE(Matching(dir.path(), kDelivered).empty()) << "a text that never arrived was marked delivered";
    const auto waiting = Matching(dir.path(), kFailedOnce);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(vltest::ReadFile(dir.file(waiting[0])), text);

    vltest::FormServer good;
    good.SetReply("收到", "text/plain");
    const vltest::ChildEnd later = vltest::RunChild({Probe(), Library(), dir.path(), "none", LogUrl(good), "1"});
    EXPECT_NE(later.out.find("NOTICE 提示|收到"), std::string::npos) << later.out;
    ASSERT_EQ(good.Seen().size(), 1u);
    EXPECT_EQ(good.Seen()[0].exception, text);
    const auto delivered = Matching(dir.path(), kDelivered);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(vltest::ReadFile(dir.file(delivered[0])), text);
    // The text was renamed, not copied: once it is delivered, no failed-1 file remains beside it.
    EXPECT_TRUE(Matching(dir.path(), kFailedOnce).empty());
  }
}

// After three failed starts the text is kept and no longer sent; a newer
// text still goes.
TEST(CrashReportTest, ATextThatFailedThreeTimesIsKeptAndNotSentAgain) {
  vltest::TempDir dir;
  const std::string text = CrashOnce(dir.path(), "abort", SIGABRT);
  std::string down;
  {
    vltest::FormServer server;
    down = LogUrl(server);
  }
  // Three starts on the same folder move the one text from failed-1 to failed-2 to unsent. Each
  // probe ends when its HeldProbe leaves the loop body, so the next start begins only after the
  // previous one has finished.
  for (const char* after : {kFailedOnce, kFailedTwice, kUnsent}) {
    HeldProbe run({Probe(), Library(), dir.path(), "none", down});
    ASSERT_TRUE(WaitForName(dir.path(), after)) << after;
  }
  // Named to sort after the kept one: had the kept one been offered, it
  // would have been sent first.
  vltest::WriteFile(dir.file("crash-9999999999-1.txt"), "a newer crash");
  vltest::FormServer server;
  {
    HeldProbe run({Probe(), Library(), dir.path(), "none", LogUrl(server)});
    ASSERT_TRUE(WaitForName(dir.path(), kDelivered));
  }
  // The server sees one request in all, which shows that the unsent text was passed over and not
  // merely sent later.
  ASSERT_EQ(server.Seen().size(), 1u);
  EXPECT_EQ(server.Seen()[0].exception, "a newer crash");
  const auto kept = Matching(dir.path(), kUnsent);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(vltest::ReadFile(dir.file(kept[0])), text);
}

TEST(CrashReportTest, AComponentThatCannotLoadGivesItsNoticeAndTheStartGoesOn) {
  vltest::TempDir dir;
  const vltest::ChildEnd end = vltest::RunChild({Probe(), dir.file("libcatchhelper.so"), dir.path(), "none"});
  EXPECT_EQ(end.exitCode, 0);
  // The whole output is compared: a single notice, then an inactive component, and no failure of
  // the start itself. The notice is a fixed text that names catchhelper.dll, not the path that was
  // tried.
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
    // The holder runs inside the test process here, so the notices can be collected directly. The
    // list is declared before the holder because the callback refers to it and must not outlive
    // it.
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
  // The number after the prefix is a process id. Those near 999999999 lie above what Linux hands
  // out, so their runs count as ended. The files cover a cut-short text, an empty one, one locked
  // by a live holder, one claimed for sending and two still in the making.
  vltest::WriteFile(folder + ".armed-999999999-aaaaaa", "Vocalith crash report\ncut short");
  vltest::WriteFile(folder + ".armed-999999998-bbbbbb", "");
  vltest::WriteFile(folder + ".armed-1-cccccc", "held");
  vltest::WriteFile(folder + ".sending-999999997-crash-5-7.txt", "was being sent");
  vltest::WriteFile(folder + ".arming-999999996-dddddd", "");
  const std::string mine = ".arming-" + std::to_string(getpid()) + "-eeeeee";
  vltest::WriteFile(folder + mine, "");
  // An flock lock belongs to the open file, not to the process, so it also turns away a second
  // open made by this same process. It must be held until RecoverOrphans has returned.
  const int held = open((folder + ".armed-1-cccccc").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RecoverOrphans(folder);
  close(held);
  EXPECT_TRUE(vltest::ReadFile(folder + ".armed-999999998-bbbbbb").empty());
  // Reading an empty file and reading a missing one both give an empty string, so only access
  // shows that the file is gone.
  EXPECT_EQ(access((folder + ".armed-999999998-bbbbbb").c_str(), F_OK), -1) << "an empty orphan stays";
  EXPECT_EQ(vltest::ReadFile(folder + ".armed-1-cccccc"), "held");
  EXPECT_EQ(access((folder + ".arming-999999996-dddddd").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder + mine).c_str(), F_OK), 0) << "a live run's file in the making was taken";
  const auto waiting = WaitingCrashTexts(folder);
  // Two texts come back. The claimed one regains the name carried inside its .sending- name,
  // crash-5-7.txt; the armed one gets a new name ending in its process id, with its content kept
  // although it was cut short.
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[1], "crash-5-7.txt");
  EXPECT_NE(waiting[0].find("-999999999.txt"), std::string::npos) << waiting[0];
  EXPECT_EQ(vltest::ReadFile(folder + waiting[0]), "Vocalith crash report\ncut short");

  // Two starts at once: only one of them takes a text.
  std::string a, b;
  // The first claim takes the text away from its waiting name, so the second finds nothing to
  // take. The name stored in a is what MarkDelivered needs to find the claimed file again.
  EXPECT_TRUE(ClaimCrashText(folder, "crash-5-7.txt", &a));
  EXPECT_FALSE(ClaimCrashText(folder, "crash-5-7.txt", &b));
  MarkDelivered(folder, "crash-5-7.txt", a, 1);
  EXPECT_EQ(vltest::ReadFile(folder + "crash-5-7.delivered.txt"), "was being sent");
}

}  // namespace
}  // namespace vl
