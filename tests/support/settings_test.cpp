/*
 * Covers reading the ini files and warning about them, mostly with a small file written for the
 * case. ReadSetting finds one raw value or gives the default; ReadUserSettings turns the keys into
 * typed, range-checked fields; LoadAppInfo builds the version text from the installation file and
 * keeps the settings path. CheckSettingsFile describes a bad file in one line, and several tests
 * run it and ReadUserSettings on the same file, because what the warning says must match what is
 * really used.
 */
#include "support/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// `text` and `value` are std::string so that a row can hold NUL bytes, given with an explicit
// length; a plain literal would stop at the first one. Many rows use "d" as `def`, so that falling
// back differs from finding an empty value.
struct ReadCase {
  const char* name;
  std::string text;
  const char* key;
  std::string def;
  std::string value;
};

// The search takes the first [App] section only, and in it the first entry with a matching key and
// a value that is not blank. So "pid=" followed by "pid=405" gives 405, but a pid in a second
// [App] is not reached and the default comes back. In the first binary row a NUL sits inside the
// header, so it does not name App.
TEST(SettingsTest, ReadSettingTable) {
  const ReadCase cases[] = {
      {"plain", "[App]\npid=401\n", "pid", "d", "401"},
      {"outer blanks passed over, inner ones kept", "[ App ]\n pid = 4 01 \n", "pid", "d", "4 01"},
      {"a path with blanks", "[App]\nUrlOpener=/x/my dir/open er.sh\n", "UrlOpener", "", "/x/my dir/open er.sh"},
      {"a key with a blank", "[App]\nAPIKey=KEY SECRET\n", "APIKey", "", "KEY SECRET"},
      {"blank value passed over", "[App]\npid =  \npid=6\n", "pid", "d", "6"},
      {"byte-order mark", "\xEF\xBB\xBF[App]\r\npid=401\r\n", "pid", "d", "401"},
      {"byte-order mark inside is text", "[App]\n\xEF\xBB\xBFpid=401\n", "pid", "d", "d"},
      {"key compared with case", "[App]\nPID=401\n", "pid", "d", "d"},
      {"section compared with case", "[app]\npid=401\n", "pid", "d", "d"},
      {"later section of the name", "[Other]\npid=401\n[App]\npid=402\n", "pid", "d", "402"},
      {"section ends at the next header", "[App]\n[Other]\npid=401\n", "pid", "d", "d"},
      {"empty value passed over", "[App]\npid=\npid=405\n", "pid", "d", "405"},
      {"first entry wins", "[App]\npid=1\npid=2\n", "pid", "d", "1"},
      {"repeated section never searched", "[App]\nx=1\n[B]\n[App]\npid=9\n", "pid", "d", "d"},
      {"prefix key is another key", "[App]\npidx=7\npid=8\n", "pid", "d", "8"},
      {"windows line ends", "[App]\r\npid=401\r\nsid=002\r\n", "sid", "d", "002"},
      {"no final newline", "[App]\npid=401", "pid", "d", "401"},
      {"comment lines passed over", "; note\n[App]\n# pid=1\npid=3\n", "pid", "d", "3"},
      {"value keeps '='", "[App]\nAPIKey=a=b\n", "APIKey", "", "a=b"},
      {"no section", "pid=401\n", "pid", "d", "d"},
      {"empty file", "", "pid", "d", "d"},
      {"binary junk", std::string("\0\xFF\xFE[App\0]\x01pid=3", 16), "pid", "d", "d"},
      {"binary around a good section", std::string("\x7F\0\n[App]\npid=77\n\0\xFF", 18), "pid", "d", "77"},
      {"credential with blanks", "[App]\nSecretKey= ab cd \n", "SecretKey", "", "ab cd"},
      {"tab is not a blank", "[App]\npid=\t4\n", "pid", "d", "\t4"},
  };
  vltest::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.file("config.ini");
    // The same path is rewritten for each row, so a reader that remembered an earlier file would
    // fail.
    vltest::WriteFile(path, c.text);
    EXPECT_EQ(vl::ReadSetting("App", c.key, c.def, path), c.value) << c.name;
  }
}

TEST(SettingsTest, ReadSettingFromUnusableFilesGivesTheDefault) {
  vltest::TempDir dir;
  EXPECT_EQ(vl::ReadSetting("App", "pid", "d", dir.file("missing.ini")), "d");
  EXPECT_EQ(vl::ReadSetting("App", "pid", "d", dir.path()), "d");  // a folder
  // A FIFO would block a plain open for ever; it is refused at once.
  const std::string fifo = dir.file("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(vl::ReadSetting("App", "pid", "d", fifo), "d");
  EXPECT_EQ(vl::ReadSetting("App", "pid", "d", ""), "d");
}

// versionInfo is pid, version number and sid set end to end: 401, 224 and 007 give 401224007. The
// defaults are 430 and 001, each replaced on its own, and an empty value counts as not set.
TEST(SettingsTest, LoadAppInfoTable) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no installation file
    const char* versionInfo;
  };
  const Case cases[] = {
      {"no file", nullptr, "430224001"},
      {"pid only", "[App]\npid=401\n", "401224001"},
      {"pid and sid", "[App]\npid=401\nsid=007\n", "401224007"},
      {"wrong case key", "[App]\nPID=401\n", "430224001"},
      {"blanks", "[ App ]\n pid = 401 \n", "401224001"},
      {"empty values", "[App]\npid=\nsid=\n", "430224001"},
  };
  vltest::TempDir dir;
  for (const auto& c : cases) {
    const std::string ini = dir.file("config.ini");
    fs::remove(ini);
    if (c.text) vltest::WriteFile(ini, c.text);
    vl::AppInfo info = vl::LoadAppInfo(ini, "/some/settings.ini");
    EXPECT_EQ(info.versionInfo, c.versionInfo) << c.name;
    EXPECT_EQ(info.versionNumber, "224") << c.name;
    EXPECT_EQ(info.versionText, "V 2.2.4") << c.name;
    EXPECT_EQ(info.settingsPath, "/some/settings.ini") << c.name;
  }
}

TEST(SettingsTest, GetAppInfoPreparesTheDataFolder) {
  // The test main points XDG_DATA_HOME at a fresh folder for this process.
  const vl::AppInfo& info = vl::GetAppInfo();
  EXPECT_EQ(info.settingsPath, vl::GetProgramDataFolder() + "config.ini");
  EXPECT_TRUE(info.warning.empty()) << info.warning;
  EXPECT_TRUE(fs::is_directory(vl::GetTempFolder()));
  // This holds only while no test in the process has edited the shared settings file.
  EXPECT_EQ(vltest::ReadFile(info.settingsPath), vl::DefaultSettingsText());
  EXPECT_EQ(&vl::GetAppInfo(), &info);
}

// The written file has to mean the same as no file: its three credential keys are present but
// empty, and an empty value is passed over. Both ways are read and held to one list, so a default
// text that sets something other than the built-in values fails here.
TEST(SettingsTest, DefaultSettingsTextReadsBackAsDefaults) {
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  const std::string text = vl::DefaultSettingsText();
  EXPECT_EQ(text.rfind("[App]\n", 0), 0u);
  for (const char* key : {"AppID=\n", "APIKey=\n", "SecretKey=\n"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  vltest::WriteFile(path, text);
  vl::UserSettings s = vl::ReadUserSettings(path);
  vl::UserSettings none = vl::ReadUserSettings(dir.file("missing.ini"));
  for (const vl::UserSettings* u : {&s, &none}) {
    EXPECT_EQ(u->appId, "");
    EXPECT_EQ(u->apiKey, "");
    EXPECT_EQ(u->secretKey, "");
    EXPECT_EQ(u->tokenUrl, "https://aip.baidubce.com");
    EXPECT_EQ(u->synthesisUrl, "https://tsn.baidu.com");
    EXPECT_EQ(u->recognitionUrl, "https://vop.baidu.com");
    EXPECT_EQ(u->engine, "auto");
    EXPECT_EQ(u->helperTimeoutSeconds, 120);
    EXPECT_EQ(u->recognitionJobs, 0);
  }
  EXPECT_EQ(vl::CheckSettingsFile(path), "");
}

TEST(SettingsTest, UserSettingsValuesAndBadValuesTable) {
  // The last three fields default to the built-in values, so a row lists them only when it sets or
  // breaks those keys.
  struct Case {
    const char* name;
    const char* text;
    std::string engine;
    int timeout;
    int jobs;
    int network = 10;
    int cueSeconds = 7;
    int lineChars = 42;
  };
  // A bad value is replaced by the default, not pulled to the nearest limit: 61 cue seconds give
  // 7. The number has to fill the whole value, so "2x" is not read as 2, and a timeout of twenty
  // nines, too big for 64 bits, must not wrap into an accepted one.
  const Case cases[] = {
      {"set", "[App]\nEngine=local\nHelperTimeout=30\nRecognitionJobs=4\nNetworkTimeout=3\n", "local", 30, 4, 3},
      {"cue limits", "[App]\nMaxCueSeconds=4\nMaxLineChars=30\n", "auto", 120, 0, 10, 4, 30},
      {"cue limits out of range", "[App]\nMaxCueSeconds=0\nMaxLineChars=7\n", "auto", 120, 0, 10, 7, 42},
      {"cue limits too large", "[App]\nMaxCueSeconds=61\nMaxLineChars=201\n", "auto", 120, 0, 10, 7, 42},
      {"cloud", "[App]\nEngine=cloud\n", "cloud", 120, 0},
      {"unknown engine", "[App]\nEngine=quantum\n", "auto", 120, 0},
      {"engine case", "[App]\nEngine=LOCAL\n", "auto", 120, 0},
      {"not numbers", "[App]\nHelperTimeout=abc\nRecognitionJobs=2x\n", "auto", 120, 0},
      {"out of range", "[App]\nHelperTimeout=0\nRecognitionJobs=-1\nNetworkTimeout=0\n", "auto", 120, 0},
      {"too large", "[App]\nHelperTimeout=99999999999999999999\nRecognitionJobs=65\n", "auto", 120, 0},
  };
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  for (const auto& c : cases) {
    vltest::WriteFile(path, c.text);
    vl::UserSettings s = vl::ReadUserSettings(path);
    EXPECT_EQ(s.engine, c.engine) << c.name;
    EXPECT_EQ(s.helperTimeoutSeconds, c.timeout) << c.name;
    EXPECT_EQ(s.recognitionJobs, c.jobs) << c.name;
    EXPECT_EQ(s.networkTimeoutSeconds, c.network) << c.name;
    EXPECT_EQ(s.maxCueSeconds, c.cueSeconds) << c.name;
    EXPECT_EQ(s.maxLineChars, c.lineChars) << c.name;
  }
  vltest::WriteFile(path,
                    "[App]\nAppID=12345678\nAPIKey=abc\nSecretKey=def\nTokenUrl=http://127.0.0.1:8080\n"
                    "UpdateUrl=https://u.example/check\nLogUrl=https://l.example/log\n");
  vl::UserSettings s = vl::ReadUserSettings(path);
  EXPECT_EQ(s.appId, "12345678");
  EXPECT_EQ(s.apiKey, "abc");
  EXPECT_EQ(s.secretKey, "def");
  EXPECT_EQ(s.tokenUrl, "http://127.0.0.1:8080");
  EXPECT_EQ(s.synthesisUrl, "https://tsn.baidu.com");
  EXPECT_EQ(s.updateUrl, "https://u.example/check");
  EXPECT_EQ(s.logUrl, "https://l.example/log");
}

TEST(SettingsTest, CheckSettingsFileSaysWhatIsWrongInOneLine) {
  vltest::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    const char* needle;  // nullptr: no warning
  };
  // The binary row's length of 16 takes in its NUL bytes. The oversized row, 1048586 bytes of 'x',
  // has no section either, yet its size is what the warning must name.
  const Case cases[] = {
      {"good", "[App]\nAppID=1\n", nullptr},
      {"good with CRLF and blanks", "[ App ]\r\nAppID=1\r\n", nullptr},
      {"good after a byte-order mark", "\xEF\xBB\xBF[App]\nAppID=1\n", nullptr},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "holds binary data, not settings; the defaults are used"},
      {"no section", "AppID=1\nAPIKey=2\n", "has no [App] section; the defaults are used"},
      {"empty", "", "has no [App] section; the defaults are used"},
      {"oversized", std::string((1 << 20) + 10, 'x'), "is larger than 1 MiB; only the settings in its first 1 MiB are used"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".ini");
    vltest::WriteFile(path, c.text);
    std::string warning = vl::CheckSettingsFile(path);
    if (!c.needle) {
      EXPECT_EQ(warning, "") << c.name;
      continue;
    }
    EXPECT_NE(warning.find(c.needle), std::string::npos) << c.name << ": " << warning;
    // The path tells the user which file is meant, and without a line break the warning stays one
    // line on a terminal or in a log.
    EXPECT_NE(warning.find(path), std::string::npos) << c.name << ": " << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << c.name;
  }
  EXPECT_NE(vl::CheckSettingsFile(dir.file("missing.ini")).find(": no such file or directory; the defaults are used"),
            std::string::npos);
  EXPECT_NE(vl::CheckSettingsFile(dir.path()).find("not a plain file"), std::string::npos);
}

// A file the warning calls binary gives the defaults it promises: none of
// its keys or addresses is used.
TEST(SettingsTest, BinarySettingsFileGivesTheDefaultsItsWarningPromises) {
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  // The NUL is added as a counted string because a literal would end before it. ReadSetting can
  // still find keys in a file with NUL bytes, as the "binary around a good section" row shows, so
  // ReadUserSettings has to refuse the file as a whole.
  vltest::WriteFile(path, std::string("[App]\nAPIKey=k\nSecretKey=s\nEngine=cloud\nTokenUrl=http://evil.example\n") + std::string(1, '\0'));
  EXPECT_NE(vl::CheckSettingsFile(path).find("holds binary data"), std::string::npos);
  const vl::UserSettings s = vl::ReadUserSettings(path);
  const vl::UserSettings defaults = vl::ReadUserSettings(dir.file("missing.ini"));
  EXPECT_EQ(s.apiKey, "");
  EXPECT_EQ(s.secretKey, "");
  EXPECT_EQ(s.engine, defaults.engine);
  EXPECT_EQ(s.tokenUrl, defaults.tokenUrl);
}

// An oversized file's warning says its start is used, and it is: the keys
// at the start count, those past the first MiB do not.
TEST(SettingsTest, OversizedSettingsFileUsesWhatItsWarningSays) {
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  std::string text = "[App]\nEngine=local\nHelperTimeout=30\n";
  // The head is 36 bytes, so 1048550 '#' bring the text to 1048586, ten past 1 MiB. The cut
  // therefore falls inside a comment line and splits no setting, and RecognitionJobs lies wholly
  // beyond it.
  text += std::string((1 << 20) - text.size() + 10, '#');
  text += "\nRecognitionJobs=7\n";
  vltest::WriteFile(path, text);
  const std::string warning = vl::CheckSettingsFile(path);
  EXPECT_EQ(warning, path + " is larger than 1 MiB; only the settings in its first 1 MiB are used");
  const vl::UserSettings s = vl::ReadUserSettings(path);
  EXPECT_EQ(s.engine, "local");
  EXPECT_EQ(s.helperTimeoutSeconds, 30);
  EXPECT_EQ(s.recognitionJobs, 0) << "a key past the first MiB is not read";
}

TEST(SettingsTest, UnreadableSettingsFileWarnsAndGivesDefaults) {
  vltest::TempDir dir;
  vltest::OpenForWalking(dir.path());
  const std::string path = dir.file("config.ini");
  vltest::WriteFile(path, "[App]\nEngine=local\nAPIKey=secretvalue\n");
  // With no permission bits the open fails for an ordinary user but not for root, so the checks
  // run unprivileged.
  chmod(path.c_str(), 0);
  auto result = vltest::RunUnprivileged([&] {
    std::string warning = vl::CheckSettingsFile(path);
    // The whole message is compared, and the file's value and line breaks are also looked for on
    // their own, so rewording the message later cannot quietly drop those two rules.
    return warning == "cannot read " + path + ": permission denied; the defaults are used and the file is left as it is" &&
           warning.find("secretvalue") == std::string::npos && warning.find('\n') == std::string::npos &&
           vl::ReadUserSettings(path).engine == "auto" && vl::ReadSetting("App", "Engine", "d", path) == "d";
  });
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
}

TEST(SettingsTest, WarningsNeverQuoteTheFileContents) {
  // Whatever is wrong with the file, the warning names the file, never a
  // value out of it (a credential would end up on a terminal or in a log).
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  // Seven characters of key and '=', twelve of value, the newline and the NUL make 21. The file is
  // both binary and without a section, so whichever of the two the warning names, it must not
  // quote the key.
  vltest::WriteFile(path, std::string("APIKey=topsecret123\n\0", 21));
  std::string warning = vl::CheckSettingsFile(path);
  EXPECT_FALSE(warning.empty());
  EXPECT_EQ(warning.find("topsecret123"), std::string::npos) << warning;
}

TEST(SettingsTest, UpdateAndCrashReportKeys) {
  vltest::TempDir dir;
  const std::string path = dir.file("config.ini");
  struct Case {
    const char* text;
    bool crashUpload;
    const char* downloadUrl;
    const char* opener;
  };
  // CrashUpload is on unless it is turned off, so a key that is absent or not understood keeps the
  // upload on; the other two keys are plain text and stay empty when absent.
  const Case cases[] = {
      {"[App]\n", true, "", ""},
      {"[App]\nCrashUpload=0\n", false, "", ""},
      {"[App]\nCrashUpload=1\nDownloadUrl=https://d.example/get\nUrlOpener=/usr/bin/xdg-open\n", true,
       "https://d.example/get", "/usr/bin/xdg-open"},
      {"[App]\nCrashUpload=no\n", true, "", ""},  // only 0 turns the upload off
  };
  for (const Case& c : cases) {
    vltest::WriteFile(path, c.text);
    const vl::UserSettings s = vl::ReadUserSettings(path);
    EXPECT_EQ(s.crashUpload, c.crashUpload) << c.text;
    EXPECT_EQ(s.downloadUrl, c.downloadUrl) << c.text;
    EXPECT_EQ(s.urlOpener, c.opener) << c.text;
  }
  vltest::WriteFile(path, vl::DefaultSettingsText());
  EXPECT_TRUE(vl::ReadUserSettings(path).crashUpload);
  // The update fields start empty, with the shipped support account.
  const vl::AppInfo info = vl::LoadAppInfo(dir.file("none.ini"), path);
  EXPECT_FALSE(info.updateAvailable);
  EXPECT_TRUE(info.updateNotes.empty());
  EXPECT_EQ(info.supportAccount, std::u16string(vl::kShippedSupportAccount));
  // Both accessors give one object, so a change made through the mutable one is seen by whoever
  // reads the other.
  EXPECT_EQ(&vl::GetMutableAppInfo(), &vl::GetAppInfo());
}

}  // namespace
