// vocalith-cli probe: one line per named path (one per file found in a
// named folder) saying what the program reads from it, or why it cannot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/run_folder.h"
#include "audio/input_file.h"
#include "cli/batch_paths.h"
#include "cli/cli_run.h"
#include "cli/display_text.h"
#include "cli/temp_folder_check.h"
#include "jobs/real_item_prober.h"
#include "model/file_item.h"
#include "support/files.h"
#include "support/fd.h"
#include "support/paths.h"
#include "text/text_encoding.h"
#include "text/text_problem.h"

namespace vlcli {
namespace {

// What one path showed: the fields of its line.
struct ProbeLine {
  std::string path;
  std::string kind;      // "txt", "mp3", ..., "unsupported", or "" when unknown
  int64_t size = -1;     // bytes; -1 when unknown
  std::string encoding;  // texts
  int64_t characters = -1;
  double seconds = -1;   // recordings
  std::string error;     // why it cannot be read; "" when it can
};

std::optional<vl::ConversionMode> ModeOf(const std::string& path) {
  for (vl::ConversionMode mode : {vl::ConversionMode::kTextToSpeech, vl::ConversionMode::kSpeechToText}) {
    if (vl::GetFormatCode(path, mode) != vl::FormatCode::kUnsupported) return mode;
  }
  return std::nullopt;
}

const char* EncodingName(vl::TextEncoding code) {
  switch (code) {
    case vl::TextEncoding::kAnsi: return "gbk";
    case vl::TextEncoding::kUtf8: return "utf-8";
    case vl::TextEncoding::kUtf16: return "utf-16";
    case vl::TextEncoding::kUtf8Mark: return "utf-8 with mark";
    default: return "";
  }
}

// Why the file cannot be opened for reading, in the words of its errno
// ("permission denied"); "" when it can. Every later step would only say
// that the content is not understood.
std::string OpenProblem(const std::string& path) {
  vl::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd) return "";
  std::string words = std::strerror(errno);
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Where a document's text copy is made, and how long the helper may take.
struct ProbeSetup {
  vl::RunFolder* run = nullptr;
  std::string runError;  // why there is no run folder
  std::chrono::milliseconds helperTimeout{120000};
};

// Fills the line from a probed text: what a conversion of it would do, so a
// file the conversion refuses as no text is an error here too.
void ReadCounted(const vl::FileItem& item, bool document, ProbeLine& line) {
  if (item.textEncoding == vl::TextEncoding::kUnreadable) {
    if (!item.readProblem.empty())
      line.error = item.readProblem;
    else
      line.error = document ? "the Word document could not be converted to text" : "the text could not be read";
    return;
  }
  const std::string problem = vl::TextProblemOf(item.workPath, item.textEncoding);
  if (!problem.empty()) {
    line.error = problem;
    return;
  }
  // Plain ASCII reads the same in every encoding the program knows; the
  // stored code stays what detection chose, only the label says so.
  line.encoding = vl::HoldsOnlyAscii(item.workPath) ? "ascii" : EncodingName(item.textEncoding);
  line.characters = item.charCount;
}

void ProbeText(const std::string& path, const ProbeSetup& setup, ProbeLine& line) {
  const vl::FormatCode kind = vl::GetFormatCode(path, vl::ConversionMode::kTextToSpeech);
  const bool document = kind == vl::FormatCode::kDoc || kind == vl::FormatCode::kDocx;
  if (document && !setup.run) {
    line.error = "the document's text copy could not be made: " + setup.runError;
    return;
  }
  vl::FileItem item = vl::MakeFileItem(path, vl::ConversionMode::kTextToSpeech, setup.run ? setup.run->path() : "");
  if (item.workPath.empty()) {
    const std::string why = setup.run ? TempFolderProblem(setup.run->path()) : "";
    line.error = "the document's text copy could not be made" + (why.empty() ? "" : ": " + why);
    return;
  }
  vl::RealItemProber prober(setup.helperTimeout);
  prober.ProbeText(item);
  ReadCounted(item, document, line);
  // The document's text copy is only needed for the count: it never stays
  // behind in the temporary folder.
  if (document) unlink(item.workPath.c_str());
}

void ProbeAudio(const std::string& path, ProbeLine& line) {
  int64_t us = 0;
  if (!vl::ProbeAudioMicroseconds(path, &us)) {
    line.error = "not a readable mp3, wav or amr recording";
    return;
  }
  line.seconds = static_cast<double>(us) / 1e6;
}

ProbeLine ProbeFile(const std::string& path, const ProbeSetup& setup) {
  ProbeLine line;
  line.path = path;
  line.size = SizeOf(path);
  const std::optional<vl::ConversionMode> mode = ModeOf(path);
  if (!mode) {
    line.kind = "unsupported";
    return line;
  }
  line.kind = vl::ExtensionOfFormat(vl::GetFormatCode(path, *mode));
  line.error = OpenProblem(path);
  if (!line.error.empty()) return line;
  if (*mode == vl::ConversionMode::kTextToSpeech)
    ProbeText(path, setup, line);
  else
    ProbeAudio(path, line);
  return line;
}

std::string Json(const ProbeLine& l) {
  std::string out = "{\"path\":" + JsonQuote(l.path);
  if (!IsValidUtf8(l.path)) out += ",\"path_bytes\":\"" + Base64Of(l.path) + "\"";
  if (!l.kind.empty()) out += ",\"kind\":\"" + l.kind + "\"";
  if (l.size >= 0) out += ",\"size\":" + std::to_string(l.size);
  if (!l.error.empty()) return out + ",\"error\":" + JsonQuote(l.error) + "}";
  if (!l.encoding.empty())
    out += ",\"encoding\":\"" + l.encoding + "\",\"characters\":" + std::to_string(l.characters);
  if (l.seconds >= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", l.seconds);
    out += ",\"duration\":" + std::string(buf);
  }
  return out + "}";
}

// Tab-separated: path, kind, size in bytes, then encoding and characters
// (texts) or seconds (recordings); "error" and the reason instead where the
// file cannot be read.
std::string Text(const ProbeLine& l) {
  std::string out = ShownOnTerminal(l.path) + "\t" + (l.kind.empty() ? "-" : l.kind) + "\t" +
                    (l.size >= 0 ? std::to_string(l.size) : "-");
  if (!l.error.empty()) return out + "\terror\t" + ShownOnTerminal(l.error);
  if (!l.encoding.empty()) out += "\t" + l.encoding + "\t" + std::to_string(l.characters);
  if (l.seconds >= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", l.seconds);
    out += "\t" + std::string(buf);
  }
  return out;
}

}  // namespace

int RunProbe(const CliOptions& o) {
  const vl::AppConfig config = vl::LoadAppConfig(o.settingsFile);
  ProbeSetup setup;
  setup.helperTimeout = config.HelperTimeout();
  // A document's text copy lives in the run folder and goes with it.
  std::unique_ptr<vl::RunFolder> run = vl::RunFolder::Make(vl::GetTempFolder(), &setup.runError);
  setup.run = run.get();
  const BatchPaths batch = CollectBatchPaths(o.paths, std::nullopt);
  bool anyError = false;
  for (const BatchEntry& entry : batch.entries) {
    ProbeLine line;
    if (entry.kind == BatchEntry::kFile) {
      line = ProbeFile(entry.path, setup);
    } else {
      line.path = entry.path;
      line.error = entry.problem;
    }
    anyError = anyError || !line.error.empty();
    std::printf("%s\n", (o.json ? Json(line) : Text(line)).c_str());
  }
  for (const std::string& folder : batch.emptyFolders)
    if (!o.quiet) std::fprintf(stderr, "note: no text or audio files in %s\n", ShownOnTerminal(folder).c_str());
  std::fflush(stdout);
  return anyError ? kExitFailed : kExitOk;
}

}  // namespace vlcli
