#pragma once
// The two "config.ini" files: the user's settings in the data folder and the
// installation's in the program folder.
#include <string>

namespace vl {

// Value of `key` in the first section `section` of the INI file at `path`,
// or `def`. Blanks (spaces) around a line, inside a header's brackets and
// around a key and its "=" are passed over; blanks inside a value are kept.
// A trailing CR is not part of a line, a leading UTF-8 byte-order mark not
// part of the file.
std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def, const std::string& path);

// Process-wide record of the installation's identity and version.
struct AppInfo {
  std::string settingsPath;   // GetProgramDataFolder() + "config.ini"
  std::string productId;      // "pid", default "430"
  std::string versionNumber;  // "224"
  std::string subId;          // "sid", default "001"
  std::string versionInfo;    // productId + versionNumber + subId
  std::string versionText;    // "V 2.2.4"
  // Results of the update check; written only by the start-up's check on the
  // main thread, before any worker runs, and read by the window afterwards.
  bool updateAvailable = false;  // once set it stays set
  std::u16string updateNotes;    // one note per line
  std::u16string supportAccount; // the messenger account of the support button
  // One line saying what failed while the data folder or the settings file
  // was prepared or read (the program goes on with defaults); empty when all
  // went well. The caller prints it on stderr; it never holds a secret.
  std::string warning;
};

// Builds the record once (creating the data folders on the way) and returns
// it; later calls return the same record.
const AppInfo& GetAppInfo();
// The same record for the start-up's update check, the only writer.
AppInfo& GetMutableAppInfo();
// The support account the program ships with (empty: none is shipped, and
// the window shows no support button until the update service names one).
extern const char16_t kShippedSupportAccount[];
// Builds a record from an explicit installation file (tests, --settings).
AppInfo LoadAppInfo(const std::string& installationIni, const std::string& settingsPath);

// The user's settings that the port adds beside the credentials. Each has a
// default, written into a new settings file, and is read from section "App".
struct UserSettings {
  std::string appId;       // "AppID"
  std::string apiKey;      // "APIKey"   (secret: never print)
  std::string secretKey;   // "SecretKey" (secret: never print)
  std::string tokenUrl;        // "TokenUrl", default "https://aip.baidubce.com"
  std::string synthesisUrl;    // "SynthesisUrl", default "https://tsn.baidu.com"
  std::string recognitionUrl;  // "RecognitionUrl", default "https://vop.baidu.com"
  std::string updateUrl;       // "UpdateUrl"
  std::string logUrl;          // "LogUrl": full address of the crash-log form
  bool crashUpload = true;     // "CrashUpload": 0 keeps crash texts local only
  std::string downloadUrl;     // "DownloadUrl": the page AutoUpdate opens
  std::string urlOpener;       // "UrlOpener": absolute path; empty = xdg-open on PATH
  std::string engine;          // "Engine": "auto" (default), "local" or "cloud"
  int helperTimeoutSeconds = 120;  // "HelperTimeout"
  int recognitionJobs = 0;         // "RecognitionJobs": 0 = number of cores
  // "NetworkTimeout", seconds: bounds a connection, a token or synthesis
  // transfer, and an upload that stalls; a slow network may want more.
  int networkTimeoutSeconds = 10;
  // Subtitles cut from recognised words: "MaxCueSeconds" (1..60) and
  // "MaxLineChars" (characters per line of a cue's two, 8..200).
  int maxCueSeconds = 7;
  int maxLineChars = 42;
  // "ChapterPattern": a pattern for the short lines standing alone that
  // also head a chapter when a text is cut at its chapters.
  std::string chapterPattern;
};

// The defaults for every key when the file holds binary data (a NUL byte),
// as the warning of CheckSettingsFile says.
UserSettings ReadUserSettings(const std::string& settingsPath);
// Empty when the settings file reads as an INI file with an [App] section;
// otherwise one line saying what is wrong with it (unreadable, not a plain
// file, binary content, no [App] section, oversized) and what is done about
// it (the defaults are used, or only the file's start).
std::string CheckSettingsFile(const std::string& settingsPath);
// The text of a new settings file: "[App]" and the port's keys with defaults.
std::string DefaultSettingsText();

}  // namespace vl
