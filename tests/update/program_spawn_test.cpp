// Starting helpers: by absolute path with an argument vector, a start that
// fails is reported as such, and the PATH search never uses relative folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/common/test_support.h"
#include "update/program_spawn.h"

namespace vl {
namespace {

// The body runs under /bin/sh, and the chmod supplies the execute bit that a direct start of the
// file needs.
void WriteScript(const std::string& path, const std::string& body) {
  vltest::WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

TEST(ProgramSpawnTest, StartsWithExactArgumentsAndReportsWhatCannotStart) {
  vltest::TempDir dir;
  const std::string script = dir.file("echo args");
  // Brackets around each argument make its boundaries visible in the output, and the space in the
  // script's own name checks that the path isn't split.
  WriteScript(script, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/out\"\n");
  SpawnOutcome ok = SpawnProgram(script, {"224", "a b;$(touch x)"});
  ASSERT_TRUE(ok.started) << ok.why;
  // Waiting for the child comes first because the script writes "out" while it runs.
  EXPECT_EQ(WaitForChild(ok.pid, 10000), 0);
  EXPECT_EQ(vltest::ReadFile(dir.file("out")), "[224][a b;$(touch x)]");

  SpawnOutcome missing = SpawnProgram(dir.file("nothing"), {});
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.why.find("nothing"), std::string::npos);
  EXPECT_FALSE(SpawnProgram("AutoUpdate", {}).started) << "a bare name must not be searched for";

  AppInfo info;
  info.versionNumber = "224";
  info.versionInfo = "430224001";
  std::string why;
  EXPECT_FALSE(StartUpdater(info, &why, dir.path()));  // no AutoUpdate in that folder
  EXPECT_FALSE(why.empty());
  // Printing $# first pins the argument count at two, so an extra or missing argument fails the
  // comparison.
  WriteScript(dir.file("AutoUpdate"), "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"$(dirname \"$0\")/updater\"\n");
  ASSERT_TRUE(StartUpdater(info, &why, dir.path())) << why;
  // StartUpdater hands back no pid here, so the test polls for output, at most 500 times 10 ms,
  // about 5 seconds.
  for (int i = 0; i < 500 && vltest::ReadFile(dir.file("updater")).empty(); ++i) usleep(10000);
  EXPECT_EQ(vltest::ReadFile(dir.file("updater")), "2|224|430224001");
}

TEST(ProgramSpawnTest, WebAddressesAndPathSearch) {
  for (const char* good : {"https://example.com/download", "http://example.com", "HTTPS://example.com/a?b=c#d"}) {
    EXPECT_TRUE(IsWebAddress(good)) << good;
  }
  for (const char* bad : {"", "example.com", "file:///etc/passwd", "javascript:alert(1)", "https://", "https:///x",
                          "https://a b", "https://a\nb", "https://a\"b", "-https://a", "ftp://a", "http:///x"}) {
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
    EXPECT_EQ(BrowserAddress(bad), "") << bad;
  }
  // Plain http only to loopback, the scheme in any letter case.
  EXPECT_EQ(BrowserAddress("HTTP://example.com/d"), "https://example.com/d");
  // Loopback keeps http and its port 8, though the scheme is still lowercased.
  EXPECT_EQ(BrowserAddress("HtTp://127.0.0.1:8/d"), "http://127.0.0.1:8/d");

  vltest::TempDir dir;
  mkdir(dir.file("bin").c_str(), 0755);
  WriteScript(dir.file("bin/opener"), "exit 0\n");
  vltest::WriteFile(dir.file("bin/plain"), "not executable");
  mkdir(dir.file("bin/folder").c_str(), 0755);
  EXPECT_EQ(FindExecutableOnPath("opener", "relative:" + dir.file("bin")), dir.file("bin/opener"));
  // An empty PATH entry traditionally means the current folder; here it must match nothing.
  EXPECT_EQ(FindExecutableOnPath("opener", "::relative"), "");
  EXPECT_EQ(FindExecutableOnPath("plain", dir.file("bin")), "");
  // A folder with mode 0755 also has execute bits, so checking permission alone would accept it.
  EXPECT_EQ(FindExecutableOnPath("folder", dir.file("bin")), "");
  // This joined path leads to a real executable, so the slash in the name must cause the refusal.
  EXPECT_EQ(FindExecutableOnPath("../bin/opener", dir.file("bin")), "");
}

}  // namespace
}  // namespace vl
