// A start with a broken data folder or settings file goes on with defaults
// and says in one line what failed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <string>

#include "tests/common/test_support.h"
#include "support/settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

TEST(StartTest, BadDataFolderOrSettingsTable) {
  struct Case {
    const char* name;
    bool writeConfig;
    std::string config;   // written as Vocalith/config.ini
    bool blockParent;     // the data home lies below a plain file
    bool configIsFolder;
    const char* needle;   // nullptr: no warning expected
  };
  const Case cases[] = {
      {"fresh start", false, "", false, false, nullptr},
      {"good settings", true, "[App]\nAppID=1\n", false, false, nullptr},
      {"binary settings", true, std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), false, false, "binary"},
      {"settings without section", true, "AppID=1\n", false, false, "no [App] section"},
      {"settings path is a folder", false, "", false, true, "not a plain file"},
      {"data home below a file", false, "", true, false, "cannot create folder"},
  };
  for (const auto& c : cases) {
    vltest::TempDir dir;
    std::string home = dir.path() + "/share";
    if (c.blockParent) {
      vltest::WriteFile(dir.file("file"), "x");
      home = dir.file("file") + "/share";
    } else {
      fs::create_directories(home + "/Vocalith");
      if (c.writeConfig) vltest::WriteFile(home + "/Vocalith/config.ini", c.config);
      if (c.configIsFolder) fs::create_directory(home + "/Vocalith/config.ini");
    }
    vltest::ScopedEnv env("XDG_DATA_HOME", home);
    std::string out;
    ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vl_start_probe"}, &out), 0) << c.name;
    EXPECT_NE(out.find("\nversion=430224001\n"), std::string::npos) << c.name << ": " << out;
    size_t start = out.find("warning=");
    ASSERT_EQ(start, 0u) << c.name;
    std::string warning = out.substr(8, out.find('\n') - 8);
    if (!c.needle) {
      EXPECT_EQ(warning, "") << c.name;
      EXPECT_TRUE(fs::is_regular_file(home + "/Vocalith/config.ini")) << c.name;
      EXPECT_TRUE(fs::is_directory(home + "/Vocalith/temp")) << c.name;
      continue;
    }
    EXPECT_NE(warning.find(c.needle), std::string::npos) << c.name << ": " << warning;
    EXPECT_EQ(warning.rfind("settings: ", 0), 0u) << c.name << ": " << warning;
  }
}

// The settings file takes its name only when complete: a start that runs
// out of room leaves none (and says so), and the next start with room
// writes the defaults; an empty file left by an older start is rewritten.
TEST(StartTest, SettingsFileIsWholeOrAbsentTable) {
  struct Case {
    const char* name;
    bool emptyFileBefore;
    const char* sizeLimit;  // nullptr: room enough
    bool warns;
  };
  const Case cases[] = {
      {"full disk at first start", false, "16", true},
      {"full disk over an empty file", true, "16", true},
      {"empty file with room", true, nullptr, false},
      {"fresh start with room", false, nullptr, false},
  };
  for (const auto& c : cases) {
    vltest::TempDir dir;
    const std::string home = dir.path() + "/share";
    const std::string config = home + "/Vocalith/config.ini";
    fs::create_directories(home + "/Vocalith");
    if (c.emptyFileBefore) vltest::WriteFile(config, "");
    vltest::ScopedEnv env("XDG_DATA_HOME", home);
    std::vector<std::string> argv = {vltest::BinDir() + "/vl_start_probe"};
    if (c.sizeLimit) argv.insert(argv.end(), {"--file-size-limit", c.sizeLimit});
    std::string out;
    ASSERT_EQ(vltest::RunTool(argv, &out), 0) << c.name;
    const std::string warning = out.substr(8, out.find('\n') - 8);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home + "/Vocalith")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (c.warns) {
      EXPECT_NE(warning.find("cannot write settings file"), std::string::npos) << c.name << ": " << warning;
      if (c.emptyFileBefore) {
        EXPECT_EQ(vltest::ReadFile(config), "") << c.name << ": never a cut file";
      } else {
        EXPECT_FALSE(fs::exists(config)) << c.name << ": never a cut file";
      }
      // The next start has room and writes the defaults.
      ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vl_start_probe"}, &out), 0) << c.name;
      EXPECT_EQ(out.rfind("warning=\n", 0), 0u) << c.name << ": " << out;
    } else {
      EXPECT_EQ(warning, "") << c.name;
      EXPECT_EQ(names, (std::vector<std::string>{"config.ini", "temp"})) << c.name << ": no temporary file left";
    }
    EXPECT_EQ(vltest::ReadFile(config), vl::DefaultSettingsText()) << c.name;
    struct stat st {};
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
  }
}

// A settings file that exists but cannot be read (its mode changed by hand)
// still holds the user's keys: the start warns, goes on with the defaults in
// memory and never writes the file over.
TEST(StartTest, UnreadableSettingsFileIsNeverWrittenOver) {
  vltest::TempDir dir;
  vltest::OpenForWalking(dir.path());
  const std::string root = dir.file("open");
  fs::create_directory(root);
  chmod(root.c_str(), 0777);  // the unprivileged check makes its data folder here
  const std::string home = root + "/share";
  const std::string config = home + "/Vocalith/config.ini";
  const std::string keys = "[App]\nAPIKey=mine\nSecretKey=also mine\n";
  vltest::ScopedEnv env("XDG_DATA_HOME", home);
  auto result = vltest::RunUnprivileged([&] {
    fs::create_directories(home + "/Vocalith");
    vltest::WriteFile(config, keys);
    chmod(config.c_str(), 0);
    std::string out;
    if (vltest::RunTool({vltest::BinDir() + "/vl_start_probe"}, &out) != 0) return false;
    const std::string warning = out.substr(8, out.find('\n') - 8);
    chmod(config.c_str(), 0600);
    const bool kept = vltest::ReadFile(config) == keys;
    const bool said = warning == "settings: cannot read " + config +
                                     ": permission denied; the defaults are used and the file is left as it is";
    if (!kept) std::fprintf(stderr, "the settings file was written over\n");
    if (!said) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    return kept && said && fs::is_directory(home + "/Vocalith/temp");
  });
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
}

}  // namespace
