// vocalith-cli probe: what the list learns about each file, one line each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/run_folder.h"
#include "cli/cli_run.h"
#include "cli/terminal_sink.h"
#include "jobs/img_evt_manager.h"
#include "jobs/file_list.h"
#include "jobs/conversion_jobs.h"
#include "jobs/folder_walk.h"
#include "jobs/real_item_prober.h"
#include "support/paths.h"
#include "support/settings.h"
#include "support/files.h"

namespace vlcli {
namespace {

int ModeOf(const std::string& path) {
  if (vl::GetFormatCode(path, vl::kTextToSpeech) != vl::kFormatUnsupported) return vl::kTextToSpeech;
  if (vl::GetFormatCode(path, vl::kSpeechToText) != vl::kFormatUnsupported) return vl::kSpeechToText;
  return -1;
}

std::vector<std::string> Expand(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& p : paths) {
    if (vl::RegularFileBytes(p) >= 0) {
      files.push_back(p);
      continue;
    }
    std::vector<std::string> found = vl::FilesInFolder(p, vl::kTextToSpeech);
    std::vector<std::string> audio = vl::FilesInFolder(p, vl::kSpeechToText);
    found.insert(found.end(), audio.begin(), audio.end());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

void PrintLine(const CliOptions& o, const std::string& path, const vl::FileItem* item, int mode) {
  const std::string sizeText = item ? item->sizeText : vl::FormatFileSize(vl::RegularFileBytes(path));
  if (!item) {
    if (o.json)
      std::printf("{\"path\":%s,\"kind\":\"unsupported\",\"size\":%s}\n", JsonQuote(path).c_str(),
                  JsonQuote(sizeText).c_str());
    else
      std::printf("%s\tunsupported\t%s\n", path.c_str(), sizeText.c_str());
    return;
  }
  const std::string kind = vl::ExtensionOfFormat(item->kind);
  if (mode == vl::kSpeechToText) {
    if (o.json)
      std::printf("{\"path\":%s,\"kind\":\"%s\",\"size\":%s,\"duration\":%d}\n", JsonQuote(path).c_str(),
                  kind.c_str(), JsonQuote(sizeText).c_str(), item->durationSeconds);
    else
      std::printf("%s\t%s\t%s\t%d\n", path.c_str(), kind.c_str(), sizeText.c_str(), item->durationSeconds);
    return;
  }
  if (o.json)
    std::printf("{\"path\":%s,\"kind\":\"%s\",\"size\":%s,\"encoding\":%d,\"characters\":%lld}\n",
                JsonQuote(path).c_str(), kind.c_str(), JsonQuote(sizeText).c_str(), item->textEncoding,
                static_cast<long long>(item->charCount));
  else
    std::printf("%s\t%s\t%s\t%d\t%lld\n", path.c_str(), kind.c_str(), sizeText.c_str(), item->textEncoding,
                static_cast<long long>(item->charCount));
}

}  // namespace

int RunProbe(const CliOptions& o) {
  const std::vector<std::string> files = Expand(o.paths);
  const vl::AppConfig config = vl::LoadAppConfig(o.settingsFile);
  // A document's text copy lives in the run folder and goes with it.
  std::string error;
  std::unique_ptr<vl::RunFolder> run = vl::RunFolder::Make(vl::GetTempFolder(), &error);
  if (!run) {
    std::fprintf(stderr, "vocalith-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  vl::FileList list(std::make_unique<vl::RealItemProber>(config.HelperTimeout()), run->path());
  SinkOptions sinkOptions;
  sinkOptions.json = false;  // probe prints its own lines
  sinkOptions.quiet = true;
  TerminalSink sink(sinkOptions, {}, stdout, stderr);
  for (const std::string& f : files) {
    const int mode = ModeOf(f);
    if (mode < 0) continue;
    list.Add(f, mode);
    if (std::optional<vl::FileItem> item = list.GetBySourcePath(f)) sink.NameSource(item->workPath, f);
  }
  vl::JobEnvironment env;
  env.list = &list;
  env.workFolder = run->path();
  env.parts = &run->parts();
  env.helperTimeout = config.HelperTimeout();
  vl::ConversionJobs jobs(env);
  vl::CImgEvtManager dispatcher;
  dispatcher.SetJobs(&jobs);
  dispatcher.SetWindowSink(&sink);
  dispatcher.Enqueue(vl::CommandCode::kProbe, 0);
  dispatcher.ProcessNext();
  vl::CommandOutcome outcome;
  sink.WaitFor(vl::CommandCode::kProbe, &outcome, std::chrono::hours(24));
  dispatcher.WaitUntilIdle(std::chrono::seconds(10));

  for (const std::string& f : files) {
    const int mode = ModeOf(f);
    if (mode < 0) {
      PrintLine(o, f, nullptr, mode);
      continue;
    }
    if (std::optional<vl::FileItem> item = list.GetBySourcePath(f)) PrintLine(o, f, &*item, mode);
  }
  std::fflush(stdout);
  return outcome.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace vlcli
