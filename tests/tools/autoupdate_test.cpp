// AutoUpdate opens the settings' download page through the opener with the
// address as its one argument, never through a shell, and refuses what is
// no web address.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/test_support.h"
#include "tests/tools/child_run.h"

namespace {

class AutoUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("data").c_str(), 0700);
    mkdir(dir_.file("data/Vocalith").c_str(), 0700);
    mkdir(dir_.file("bin").c_str(), 0755);
    // The fake opener records its arguments, one per line.
    Script(dir_.file("bin/xdg-open"), "printf '%s\\n' \"$#\" \"$@\" > \"" + dir_.file("opened") + "\"\n");
    // This opener ends with status 3 and records nothing, so a row that uses it still expects an
    // empty Opened.
    Script(dir_.file("failing-opener"), "exit 3\n");
  }
  static void Script(const std::string& path, const std::string& body) {
    vltest::WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }
  void Settings(const std::string& lines) { vltest::WriteFile(dir_.file("data/Vocalith/config.ini"), "[App]\n" + lines); }
  // Puts the program's path before the arguments and replaces two variables, so AutoUpdate reads
  // the settings written here. The default PATH leaves out the test's bin folder; the fake opener
  // is then reached only through UrlOpener.
  vltest::ChildEnd Run(std::vector<std::string> args, const std::string& path = "/usr/bin:/bin") {
    args.insert(args.begin(), vltest::BinDir() + "/AutoUpdate");
    return vltest::RunChild(args, {{"XDG_DATA_HOME", dir_.file("data")}, {"PATH", path}});
  }
  std::string Opened() { return vltest::ReadFile(dir_.file("opened")); }

  vltest::TempDir dir_;
};

TEST_F(AutoUpdateTest, OpensThePageWithExactlyTheAddress) {
  // ${IFS} is a blank to a shell, though the value holds none.
  const std::string page = "https://example.com/download?from=224&x=$(touch${IFS}" + dir_.file("pwned") + ")";
  Settings("DownloadUrl=" + page + "\nUrlOpener=" + dir_.file("bin/xdg-open") + "\n");
  EXPECT_EQ(Run({"224", "430224001"}).exitCode, 0);
  // The leading 1 is the opener's argument count, so an address split at a blank or an & would
  // show here as well as in the text.
  EXPECT_EQ(Opened(), "1\n" + page + "\n");
  EXPECT_NE(access(dir_.file("pwned").c_str(), F_OK), 0) << "the address went through a shell";
}

TEST_F(AutoUpdateTest, FindsXdgOpenOnTheAbsoluteFoldersOfPath) {
  Settings("DownloadUrl=http://example.com/d\n");
  // The relative entry comes first and has to be passed over before the absolute folder holding
  // the fake opener is reached.
  EXPECT_EQ(Run({"224", "430224001"}, "relative/bin:" + dir_.file("bin") + ":/usr/bin").exitCode, 0);
  EXPECT_EQ(Opened(), "1\nhttps://example.com/d\n") << "plain http only to loopback";
}

// Code 1 stands for an address or opener that could not be used, code 2 for wrong arguments. "224
// 430224001" is one string and so one argument.
TEST_F(AutoUpdateTest, RefusalsTable) {
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> args;
    int code;
  };
  const std::string opener = "UrlOpener=" + dir_.file("bin/xdg-open") + "\n";
  const Case cases[] = {
      {"no page set", opener, {"224", "430224001"}, 1},
      {"file address", "DownloadUrl=file:///etc/passwd\n" + opener, {"224", "430224001"}, 1},
      {"script address", "DownloadUrl=javascript:alert(1)\n" + opener, {"224", "430224001"}, 1},
      {"option-like address", "DownloadUrl=--help\n" + opener, {"224", "430224001"}, 1},
      {"relative opener", "DownloadUrl=https://e.com/\nUrlOpener=bin/xdg-open\n", {"224", "430224001"}, 1},
      {"opener fails", "DownloadUrl=https://e.com/\nUrlOpener=" + dir_.file("failing-opener") + "\n",
       {"224", "430224001"}, 1},
      {"one argument", "DownloadUrl=https://e.com/\n" + opener, {"224 430224001"}, 2},
      {"no arguments", "DownloadUrl=https://e.com/\n" + opener, {}, 2},
      {"not digits", "DownloadUrl=https://e.com/\n" + opener, {"224", "-x"}, 2},
  };
  for (const Case& c : cases) {
    Settings(c.settings);
    // Removes any record from an earlier row, so that one wrong opening fails only its own row.
    unlink(dir_.file("opened").c_str());
    EXPECT_EQ(Run(c.args).exitCode, c.code) << c.name;
    EXPECT_EQ(Opened(), "") << c.name;
  }
  // No opener at all on PATH.
  Settings("DownloadUrl=https://e.com/\n");
  EXPECT_EQ(Run({"224", "430224001"}, dir_.file("nothing-here")).exitCode, 1);
}

}  // namespace
