#include "support/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/fd.h"
#include "support/paths.h"

namespace vl {
namespace {

// A settings file is a few hundred bytes; anything past this is not read,
// so a huge or endless file cannot stall the start.
constexpr size_t kMaxSettingsBytes = 1 << 20;

struct FileText {
  bool opened = false;
  std::string error;  // why it could not be read
  std::string bytes;
  bool truncated = false;
};

// strerror's words as a message goes on: "permission denied".
std::string ErrnoWords(int err) {
  std::string words = std::strerror(err);
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

// Reads a regular file without blocking on FIFOs or devices.
FileText ReadSmallFile(const std::string& path) {
  FileText text;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    text.error = ErrnoWords(errno);
    return text;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    text.error = "not a plain file";
    return text;
  }
  text.opened = true;
  text.truncated = static_cast<uint64_t>(st.st_size) > kMaxSettingsBytes;
  char buf[8192];
  while (text.bytes.size() < kMaxSettingsBytes) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text.opened = false;
      text.error = ErrnoWords(errno);
      return text;
    }
    if (n == 0) return text;
    text.bytes.append(buf, static_cast<size_t>(n));
  }
  text.bytes.resize(kMaxSettingsBytes);
  return text;
}

// A blank is the space; a tab or other control stays part of the text.
std::string TrimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One line in the form it is compared in: without its trailing CR and its
// outer blanks, a header without the blanks inside its brackets ("[ App ]"),
// an entry without the blanks around its key and its "=". Blanks inside a
// value are part of it: a path or a key may hold them.
std::string CompactLine(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = TrimBlanks(line);
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
    return "[" + TrimBlanks(line.substr(1, line.size() - 2)) + "]";
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return line;
  return TrimBlanks(line.substr(0, eq)) + "=" + TrimBlanks(line.substr(eq + 1));
}

// The UTF-8 byte-order mark some editors put first is no part of the text.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::vector<std::string> CompactLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(CompactLine(bytes.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::string LookUp(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                   const std::string& def) {
  const std::string header = "[" + section + "]";
  size_t i = 0;
  while (i < lines.size() && lines[i] != header) ++i;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') return def;
    if (line.size() >= key.size() + 2 && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
  }
  return def;
}

int ReadBoundedInt(const std::vector<std::string>& lines, const char* key, int def, int lo, int hi) {
  std::string text = LookUp(lines, "App", key, "");
  if (text.empty()) return def;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return def;
  return static_cast<int>(v);
}

}  // namespace

std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def,
                        const std::string& path) {
  FileText text = ReadSmallFile(path);
  if (!text.opened) return def;
  return LookUp(CompactLines(text.bytes), section, key, def);
}

AppInfo LoadAppInfo(const std::string& installationIni, const std::string& settingsPath) {
  AppInfo info;
  info.settingsPath = settingsPath;
  FileText text = ReadSmallFile(installationIni);
  std::vector<std::string> lines = text.opened ? CompactLines(text.bytes) : std::vector<std::string>();
  info.productId = LookUp(lines, "App", "pid", "");
  if (info.productId.empty()) info.productId = "430";
  info.subId = LookUp(lines, "App", "sid", "");
  if (info.subId.empty()) info.subId = "001";
  info.versionNumber = "224";
  info.versionText = "V 2.2.4";
  info.versionInfo = info.productId + info.versionNumber + info.subId;
  info.supportAccount = kShippedSupportAccount;
  return info;
}

const char16_t kShippedSupportAccount[] = u"";

AppInfo& GetMutableAppInfo() {
  static AppInfo info = [] {
    std::string why;
    bool folders = EnsureDataFolders(&why);
    std::string data = GetProgramDataFolder();
    std::string folder = GetProgramFolder();
    AppInfo built = LoadAppInfo(folder.empty() ? std::string() : JoinPath(folder, "config.ini"),
                                data.empty() ? std::string() : data + "config.ini");
    built.warning = folders ? CheckSettingsFile(built.settingsPath) : why + "; the defaults are used";
    if (!built.warning.empty()) built.warning = "settings: " + built.warning;
    return built;
  }();
  return info;
}

const AppInfo& GetAppInfo() { return GetMutableAppInfo(); }

UserSettings ReadUserSettings(const std::string& settingsPath) {
  FileText text = ReadSmallFile(settingsPath);
  // Binary data is not settings: the warning says the defaults are used,
  // so no key or address is taken from it either.
  const bool usable = text.opened && text.bytes.find('\0') == std::string::npos;
  std::vector<std::string> lines = usable ? CompactLines(text.bytes) : std::vector<std::string>();
  UserSettings s;
  s.appId = LookUp(lines, "App", "AppID", "");
  s.apiKey = LookUp(lines, "App", "APIKey", "");
  s.secretKey = LookUp(lines, "App", "SecretKey", "");
  s.tokenUrl = LookUp(lines, "App", "TokenUrl", "https://aip.baidubce.com");
  s.synthesisUrl = LookUp(lines, "App", "SynthesisUrl", "https://tsn.baidu.com");
  s.recognitionUrl = LookUp(lines, "App", "RecognitionUrl", "https://vop.baidu.com");
  s.updateUrl = LookUp(lines, "App", "UpdateUrl", "");
  s.logUrl = LookUp(lines, "App", "LogUrl", "");
  s.crashUpload = LookUp(lines, "App", "CrashUpload", "1") != "0";
  s.downloadUrl = LookUp(lines, "App", "DownloadUrl", "");
  s.urlOpener = LookUp(lines, "App", "UrlOpener", "");
  s.engine = LookUp(lines, "App", "Engine", "auto");
  if (s.engine != "auto" && s.engine != "local" && s.engine != "cloud") s.engine = "auto";
  s.helperTimeoutSeconds = ReadBoundedInt(lines, "HelperTimeout", 120, 1, 3600);
  s.recognitionJobs = ReadBoundedInt(lines, "RecognitionJobs", 0, 0, 64);
  s.networkTimeoutSeconds = ReadBoundedInt(lines, "NetworkTimeout", 10, 1, 600);
  s.maxCueSeconds = ReadBoundedInt(lines, "MaxCueSeconds", 7, 1, 60);
  s.maxLineChars = ReadBoundedInt(lines, "MaxLineChars", 42, 8, 200);
  s.chapterPattern = LookUp(lines, "App", "ChapterPattern", "");
  return s;
}

std::string CheckSettingsFile(const std::string& settingsPath) {
  if (settingsPath.empty()) return "the settings file's place is unknown; the defaults are used";
  FileText text = ReadSmallFile(settingsPath);
  if (!text.opened) {
    // A missing file is written with the defaults at the start; any other
    // file stays as it is (see WriteSettingsFile), so the user's keys in it
    // are not lost to a permission slip.
    return "cannot read " + settingsPath + ": " + text.error + "; the defaults are used and the file is left as it is";
  }
  if (text.bytes.find('\0') != std::string::npos)
    return settingsPath + " holds binary data, not settings; the defaults are used";
  if (text.truncated)
    return settingsPath + " is larger than 1 MiB; only the settings in its first 1 MiB are used";
  std::vector<std::string> lines = CompactLines(text.bytes);
  for (const std::string& line : lines) {
    if (line == "[App]") return std::string();
  }
  return settingsPath + " has no [App] section; the defaults are used";
}

std::string DefaultSettingsText() {
  return "[App]\n"
         "AppID=\n"
         "APIKey=\n"
         "SecretKey=\n"
         "TokenUrl=https://aip.baidubce.com\n"
         "SynthesisUrl=https://tsn.baidu.com\n"
         "RecognitionUrl=https://vop.baidu.com\n"
         "UpdateUrl=\n"
         "LogUrl=\n"
         "CrashUpload=1\n"
         "DownloadUrl=\n"
         "UrlOpener=\n"
         "Engine=auto\n"
         "HelperTimeout=120\n"
         "RecognitionJobs=0\n"
         "NetworkTimeout=10\n"
         "MaxCueSeconds=7\n"
         "MaxLineChars=42\n";
}

}  // namespace vl
