// The espeak-ng host program as the engine starts it: a clear reason when
// it cannot run, nothing of the program's inherited, and a new host when
// one dies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/local/espeak_engine.h"
#include "engine/local/synthesis_params.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

std::string RealHost() { return vltest::BinDir() + "/vocalith-espeak-host"; }

std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  return ec ? "" : target.string();
}

// The parent's pid from /proc/PID/stat; its command name in parentheses
// may itself hold spaces and parentheses, so the fields after its last ')'.
// -1 for a process that ended meanwhile.
pid_t ParentOf(const std::string& pid) {
  std::string stat;
  std::ifstream in("/proc/" + pid + "/stat");
  if (!std::getline(in, stat)) return -1;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return -1;
  return static_cast<pid_t>(std::atol(stat.c_str() + close + 4));  // ") S PPID"
}

// The host processes this process started, by pid.
std::set<pid_t> Hosts() {
  std::set<pid_t> found;
  const std::string host = std::filesystem::canonical(RealHost()).string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ParentOf(name) == getpid() && LinkTarget("/proc/" + name + "/exe") == host)
      found.insert(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// The one host started since `before` was taken.
pid_t NewHost(const std::set<pid_t>& before) {
  std::vector<pid_t> added;
  for (pid_t pid : Hosts())
    if (!before.count(pid)) added.push_back(pid);
  return added.size() == 1 ? added[0] : -1;
}

// A line of /proc/PID/status ("SigBlk:\t0000..."), its value.
std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  return "";
}

bool Speaks(vl::EspeakEngine& engine) {
  vl::EspeakVoiceSettings settings;
  settings.voiceName = "en";
  std::vector<int16_t> samples;
  return engine.Synthesize("Hello.", settings, &samples) && samples.size() > 1000;
}

int AboveThree(int fd) {
  const int moved = fcntl(fd, F_DUPFD, 10);
  close(fd);
  return moved;
}

// A stand-in for the host, made executable.
std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.file(name);
  vltest::WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

// No host, or none that can run: not ready, a reason in plain words, and
// every request refused at once rather than a crash or a wait.
TEST(EspeakHost, AHostThatCannotRunLeavesTheEngineNotReadyAndSaysWhy) {
  TempDir dir;
  vltest::WriteFile(dir.file("plain-file"), "not a program");
  chmod(dir.file("plain-file").c_str(), 0644);
  std::filesystem::create_directories(dir.file("a-folder"));
  struct Case {
    std::string host, problem;
  } cases[] = {
      {dir.file("no-such-host"), "the local speech engine program is missing: " + dir.file("no-such-host")},
      {dir.file("plain-file"),
       "the local speech engine program cannot be started: " + dir.file("plain-file") + ": Permission denied"},
      {dir.file("a-folder"),
       "the local speech engine program cannot be started: " + dir.file("a-folder") + ": Permission denied"},
      {"vocalith-espeak-host", "the local speech engine program cannot be found: the program folder is unknown"},
      {"", "the local speech engine program cannot be found: the program folder is unknown"},
      {Script(dir, "quits.sh", "exit 0\n"),
       "the local speech engine program ended before it was ready: " + dir.file("quits.sh")},
      {Script(dir, "no-voices.sh", "printf '\\000\\000\\000\\000' >&3\n"),
       "the local speech engine found no espeak-ng voice data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    vl::EspeakEngine engine(c.host);
    EXPECT_FALSE(engine.ready());
    EXPECT_EQ(engine.problem(), c.problem);
    std::vector<int16_t> samples;
    EXPECT_FALSE(engine.Synthesize("Hello.", vl::EspeakVoiceSettings{}, &samples));
    std::vector<std::string> clauses;
    EXPECT_FALSE(engine.Phonemize("Hello.", "en", &clauses));
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(clauses.empty());
  }
}

// The host holds its socket and the null device, never a descriptor of
// the program's (here a file opened without close-on-exec, a listening
// socket), and starts with an empty signal mask and only SIGINT ignored,
// whatever the thread that started it blocked or ignored.
TEST(EspeakHost, TheHostHoldsNothingOfTheProgramsAndStartsWithCleanSignals) {
  TempDir dir;
  // Above 3 (which the host's socket takes over), without close-on-exec.
  const int leaked = AboveThree(open(dir.file("run.lock").c_str(), O_CREAT | O_WRONLY, 0600));
  const int listening = AboveThree(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_GT(leaked, 3);
  ASSERT_GT(listening, 3);
  sigset_t usr1, saved;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &saved), 0);
  const auto oldUsr2 = signal(SIGUSR2, SIG_IGN);

  const std::set<pid_t> before = Hosts();
  vl::EspeakEngine engine(RealHost());
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  signal(SIGUSR2, oldUsr2);
  ASSERT_TRUE(engine.ready()) << engine.problem();
  const pid_t host = NewHost(before);
  ASSERT_GT(host, 0);

  std::vector<std::string> fds;
  const std::string fdFolder = "/proc/" + std::to_string(host) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) fds.push_back(entry.path().filename());
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(LinkTarget(fdFolder + "/0"), "/dev/null");
  EXPECT_EQ(LinkTarget(fdFolder + "/1"), "/dev/null");
  EXPECT_EQ(LinkTarget(fdFolder + "/3").rfind("socket:", 0), 0u) << LinkTarget(fdFolder + "/3");
  EXPECT_EQ(StatusField(host, "SigBlk"), "0000000000000000");
  // SIGINT alone, besides what glibc's posix_spawn does to its own two
  // signals (32 and 33), which no program handles.
  const uint64_t glibcOwn = (1ULL << 31) | (1ULL << 32);
  EXPECT_EQ(std::stoull(StatusField(host, "SigIgn"), nullptr, 16) & ~glibcOwn, 1ULL << (SIGINT - 1))
      << StatusField(host, "SigIgn");
  EXPECT_TRUE(Speaks(engine));
  close(leaked);
  close(listening);
}

// A Ctrl-C is the program's: the host lives on through SIGINT. A host that
// dies costs the text it was speaking; the next text gets a new host.
TEST(EspeakHost, SigintLeavesTheHostAndADeadHostIsReplaced) {
  const std::set<pid_t> before = Hosts();
  vl::EspeakEngine engine(RealHost());
  ASSERT_TRUE(engine.ready()) << engine.problem();
  const pid_t host = NewHost(before);
  ASSERT_GT(host, 0);
  ASSERT_EQ(kill(host, SIGINT), 0);
  EXPECT_TRUE(Speaks(engine));
  EXPECT_EQ(NewHost(before), host);

  ASSERT_EQ(kill(host, SIGKILL), 0);
  EXPECT_FALSE(Speaks(engine));
  EXPECT_TRUE(engine.ready()) << engine.problem();
  EXPECT_TRUE(Speaks(engine));
  const pid_t second = NewHost(before);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, host);
}

}  // namespace
