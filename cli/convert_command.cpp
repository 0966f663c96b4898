// vocalith-cli tts / stt: the same list, dispatcher and jobs as the window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "app/engine_setup.h"
#include "cli/stop_signal.h"
#include "cli/terminal_prompter.h"
#include "cli/terminal_sink.h"
#include "jobs/img_evt_manager.h"
#include "jobs/file_list.h"
#include "jobs/conversion_jobs.h"
#include "jobs/folder_walk.h"
#include "model/output_placement.h"
#include "jobs/real_item_prober.h"
#include "support/paths.h"
#include "support/settings.h"

namespace vlcli {
namespace {

constexpr auto kForever = std::chrono::hours(24 * 365);

struct Batch {
  std::vector<std::string> files;
  std::string error;  // a usage error
};

Batch CollectFiles(const CliOptions& o, int mode) {
  Batch batch;
  for (const std::string& p : o.paths) {
    if (vl::GetFileSizeOf(p) == UINT64_MAX) {  // a folder
      std::vector<std::string> found = vl::FilesInFolder(p, mode);
      if (found.empty()) std::fprintf(stderr, "note: no %s files in %s\n", mode == 0 ? "text" : "audio", p.c_str());
      batch.files.insert(batch.files.end(), found.begin(), found.end());
      continue;
    }
    if (vl::GetFormatCode(p, mode) == vl::kFormatUnsupported) {
      batch.error = mode == vl::kTextToSpeech ? "not a .txt, .doc or .docx file: " + p
                                              : "not a .mp3, .wav or .amr file: " + p;
      return batch;
    }
    batch.files.push_back(p);
  }
  return batch;
}

std::string SettingsPathOf(const CliOptions& o) {
  if (!o.settingsFile.empty()) return o.settingsFile;
  const vl::AppInfo& app = vl::GetAppInfo();
  if (!app.warning.empty()) std::fprintf(stderr, "warning: %s\n", app.warning.c_str());
  return app.settingsPath;
}

void ApplySettings(vl::CImgEvtManager& d, const CliOptions& o, int mode, const std::string& language) {
  d.SetMode(mode);
  d.SetOutputKind(OutputKindOf(mode == vl::kTextToSpeech ? o.audioFormat : o.textFormat));
  d.SetVoice(VoiceCode(o.voice));
  d.SetSpeed(std::to_string(o.speed));
  d.SetVolume(std::to_string(o.volume));
  d.SetPitch(std::to_string(o.pitch));
  d.SetLanguage(language);
  d.SetDevPid(language == "en" ? "1737" : "1537");
  d.SetPreview(false);
}

// Writes the typed text where the window keeps it.
std::string SaveTypedText(const std::string& text) {
  const std::string path = vl::TypedTextEditFile();
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return (std::fclose(f) == 0 && ok) ? path : "";
}

}  // namespace

int RunConversion(const CliOptions& o) {
  const int mode = o.command == Command::kTts ? vl::kTextToSpeech : vl::kSpeechToText;
  Batch batch = CollectFiles(o, mode);
  if (!batch.error.empty()) {
    std::fprintf(stderr, "vocalith-cli: %s\n", batch.error.c_str());
    return kExitUsage;
  }
  if (batch.files.empty() && !o.textGiven) {
    std::fprintf(stderr, "vocalith-cli: nothing to convert\n");
    return kExitUsage;
  }
  std::string why;
  if (!o.outFolder.empty() && !vl::MakeFolderTree(o.outFolder, &why)) {
    std::fprintf(stderr, "vocalith-cli: cannot create the output folder %s: %s\n", o.outFolder.c_str(), why.c_str());
    return kExitUsage;
  }
  vl::EnsureDataFolders(&why);

  const std::string settingsPath = SettingsPathOf(o);
  // The user's own file was checked when the data folder was prepared.
  const std::string settingsProblem = o.settingsFile.empty() ? "" : vl::CheckSettingsFile(settingsPath);
  if (!settingsProblem.empty()) std::fprintf(stderr, "warning: %s; using the defaults\n", settingsProblem.c_str());
  const vl::UserSettings user = vl::ReadUserSettings(settingsPath);
  const bool local = vl::ChooseEngine(user, o.service).local;
  const std::string language = !o.language.empty() ? o.language : (local ? "en" : "zh");
  if (mode == vl::kSpeechToText && local && language == "zh") {
    std::fprintf(stderr,
                 "vocalith-cli: the local engine recognises English only (--language en). For Chinese, put the "
                 "cloud service's APIKey and SecretKey into section [App] of %s and use --service cloud or auto.\n",
                 settingsPath.c_str());
    return kExitUsage;
  }
  vl::EngineSetup engine = vl::SetUpEngine(settingsPath, o.service, mode == vl::kSpeechToText, o.jobs);
  if (!o.quiet && !o.json) std::fprintf(stderr, "using the %s\n", engine.choice.description.c_str());

  vl::FileList list(std::make_unique<vl::RealItemProber>());
  SinkOptions sinkOptions;
  sinkOptions.json = o.json;
  sinkOptions.quiet = o.quiet;
  sinkOptions.progress = isatty(STDERR_FILENO) == 1;
  TerminalSink sink(sinkOptions, [&list](int row) { return list.Get(row).sourcePath; });
  for (const std::string& f : batch.files) {
    list.Add(f, mode);
    sink.NameSource(list.GetBySourcePath(f).workPath, f);
  }
  TerminalPrompter prompter(stderr, [&sink] { sink.ClearLine(); });

  vl::JobEnvironment env;
  env.list = &list;
  env.prompter = &prompter;
  env.localEngine = engine.choice.local;
  env.localRecognizer = engine.recognizer.get();
  vl::ConversionJobs jobs(env);
  vl::CImgEvtManager dispatcher;
  dispatcher.SetJobs(&jobs);
  dispatcher.SetWindowSink(&sink);
  ApplySettings(dispatcher, o, mode, language);
  StopSignal stop([&dispatcher] {
    dispatcher.Enqueue(vl::CMD_STOP, 0);
    dispatcher.ProcessNext();
  });

  vl::CommandOutcome probe, converted, typed;
  if (!batch.files.empty()) {
    dispatcher.Enqueue(vl::CMD_PROBE, 0);
    dispatcher.ProcessNext();
    sink.WaitFor(vl::CMD_PROBE, &probe, kForever);
    list.SetOutputFolder(o.outFolder);
    if (list.Count() > 0 && !stop.Stopped()) {
      sink.BeginBatch(list.Count());
      dispatcher.EnqueueFront(vl::CMD_CONVERT_LIST, -1);
      dispatcher.ProcessNext();
      sink.WaitFor(vl::CMD_CONVERT_LIST, &converted, kForever);
    }
  }
  if (o.textGiven && !stop.Stopped()) {
    const std::string source = SaveTypedText(o.text);
    if (source.empty()) {
      std::fprintf(stderr, "failed: typed text: the temporary folder is not writable\n");
      typed.failed = 1;
    } else {
      dispatcher.SetTextSourceFile(source);
      dispatcher.SetTextOutputFolder(o.outFolder);
      sink.BeginBatch(1);
      dispatcher.Enqueue(vl::CMD_CONVERT_TEXT, -1);
      dispatcher.ProcessNext();
      sink.WaitFor(vl::CMD_CONVERT_TEXT, &typed, kForever);
      unlink(source.c_str());
    }
  }
  dispatcher.WaitUntilIdle(std::chrono::seconds(30));
  while (list.Count() > 0) list.RemoveAt(0);

  if (stop.Stopped()) {
    std::fprintf(stderr, "stopped: the file in progress was not written\n");
    return kExitFailed;
  }
  const bool anyFailed = probe.failed > 0 || converted.failed > 0 || typed.failed > 0;
  return anyFailed ? kExitFailed : kExitOk;
}

}  // namespace vlcli
