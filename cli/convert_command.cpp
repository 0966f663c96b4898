// vocalith-cli tts / stt: a thin front end over the Session the window
// uses too; this file only collects the files, prints and waits.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/session.h"
#include "cli/batch_outputs.h"
#include "cli/batch_paths.h"
#include "cli/batch_report.h"
#include "cli/cli_run.h"
#include "cli/stop_signal.h"
#include "cli/terminal_prompter.h"
#include "cli/terminal_sink.h"
#include "cloud/service_codes.h"
#include "jobs/command_codes.h"
#include "jobs/progress_forwarder.h"
#include "support/paths.h"
#include "support/files.h"

namespace vlcli {
namespace {

constexpr auto kForever = std::chrono::hours(24 * 365);

vl::ConversionSettings SettingsOf(const CliOptions& o, vl::ConversionMode mode, const std::string& language,
                                  const std::string& chapterPattern) {
  vl::ConversionSettings s;
  s.mode = mode;
  const std::string& format = mode == vl::ConversionMode::kTextToSpeech ? o.audioFormat : o.textFormat;
  s.outputKind = vl::FormatCodeOfExtension(format).value_or(vl::FormatCode::kUnsupported);
  s.voice = vl::VoiceCodeOf(o.voice);
  s.speed = std::to_string(o.speed);
  s.volume = std::to_string(o.volume);
  s.pitch = std::to_string(o.pitch);
  s.language = language;
  s.speechFiles = SpeechFileOptionsOf(o.speechFiles, chapterPattern);
  s.textOutputStem = kTypedTextStem;
  s.maxCueSeconds = o.maxCueSeconds;  // 0: the settings file's
  s.maxLineChars = o.maxLineChars;
  return s;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& v : list)
    if (v == value) return true;
  return false;
}

}  // namespace

int RunConversion(const CliOptions& o) {
  const auto started = std::chrono::steady_clock::now();
  const vl::ConversionMode mode =
      o.command == Command::kTts ? vl::ConversionMode::kTextToSpeech : vl::ConversionMode::kSpeechToText;
  const BatchPaths batch = CollectBatchPaths(o.paths, mode);
  const std::string usage = BatchUsageError(batch, mode);
  if (!usage.empty()) {
    std::fprintf(stderr, "vocalith-cli: %s\n", ShownOnTerminal(usage).c_str());
    return kExitUsage;
  }
  for (const std::string& folder : batch.emptyFolders)
    std::fprintf(stderr, "note: no %s files in %s\n", mode == vl::ConversionMode::kTextToSpeech ? "text" : "audio",
                 ShownOnTerminal(folder).c_str());
  const std::vector<std::string> files = batch.Files();
  // Folders the walk could not enter are reported below, even when they
  // are all there is.
  if (files.empty() && !o.textGiven && batch.entries.empty()) {
    std::fprintf(stderr, "vocalith-cli: nothing to convert\n");
    return kExitUsage;
  }
  std::string why;
  if (!o.outFolder.empty() && !vl::MakeFolderTree(o.outFolder, &why)) {
    std::fprintf(stderr, "vocalith-cli: cannot create the output folder %s: %s\n", ShownOnTerminal(o.outFolder).c_str(),
                 ShownOnTerminal(why).c_str());
    return kExitUsage;
  }
  vl::EnsureDataFolders(&why);
  vl::AppConfig config = vl::LoadAppConfig(o.settingsFile, o.service, o.jobs);
  config.modelsFolder = o.modelsFolder;
  config.whisperBeams = o.beam;
  config.whisperModel = o.model;
  if (!config.warning.empty()) std::fprintf(stderr, "warning: %s\n", config.warning.c_str());

  SinkOptions sinkOptions;
  sinkOptions.json = o.json;
  sinkOptions.quiet = o.quiet;
  sinkOptions.progress = isatty(STDERR_FILENO) == 1;
  // Recognised text is shown as it comes only to a person; a pipe or a file
  // gets the output file's name alone.
  sinkOptions.liveText = mode == vl::ConversionMode::kSpeechToText && isatty(STDOUT_FILENO) == 1;
  if (mode == vl::ConversionMode::kSpeechToText) sinkOptions.secondStageFrom = vl::kRecognitionDecodeShare;
  // The sink and the prompter outlive the session (declared after them):
  // its end still reports to them.
  vl::Session* live = nullptr;
  TerminalSink sink(sinkOptions, [&live](int row) { return live ? live->Item(row).sourcePath : ""; });
  TerminalPrompter prompter(stderr, [&sink] { sink.ClearLine(); });
  std::string error;
  std::unique_ptr<vl::Session> session = vl::Session::Open(config, sink, prompter, &error);
  live = session.get();
  if (!session) {
    std::fprintf(stderr, "vocalith-cli: %s\n", ShownOnTerminal(error).c_str());
    return kExitUsage;
  }
  // Said before any work, so a text is never sent somewhere the user did
  // not expect without a word.
  if (!o.quiet && !o.json) std::fprintf(stderr, "using the %s\n", session->EngineDescription().c_str());
  if (!session->EngineWarning().empty()) std::fprintf(stderr, "%s\n", session->EngineWarning().c_str());

  const std::vector<std::string> languages = session->RecognitionLanguages();
  // Where a model can find the language, it does; pocketsphinx reads
  // English whatever "auto" says.
  std::string language = !o.language.empty() ? o.language : Contains(languages, "auto") ? "auto" : languages.front();
  if (language == "auto" && !Contains(languages, "auto") && session->LocalEngine()) language = languages.front();
  if (mode == vl::ConversionMode::kSpeechToText && language != o.language && !o.language.empty()) {
    std::fprintf(stderr, "note: pocketsphinx reads English only: --language %s\n", language.c_str());
  }
  if (mode == vl::ConversionMode::kSpeechToText && !session->LocalEngine() && !Contains(languages, language)) {
    std::fprintf(stderr, "vocalith-cli: the cloud service reads --language zh or en only\n");
    return kExitUsage;
  }
  if (mode == vl::ConversionMode::kSpeechToText && !Contains(languages, language) && language != "zh") {
    std::fprintf(stderr, "vocalith-cli: no installed speech model knows the language \"%s\"\n",
                 ShownOnTerminal(language).c_str());
    return kExitUsage;
  }
  if (mode == vl::ConversionMode::kSpeechToText && !Contains(languages, language)) {
    std::fprintf(stderr,
                 "vocalith-cli: the local engine recognises English only (--language en). For Chinese, "
                 "run: vocalith-cli models pull whisper-small, or put the cloud service's APIKey and SecretKey into "
                 "section [App] of %s and use --service cloud or auto.\n",
                 config.settingsPath.c_str());
    return kExitUsage;
  }
  const vl::ConversionSettings settings = SettingsOf(o, mode, language, config.user.chapterPattern);
  const vl::FormatCode outputKind = settings.outputKind;
  session->SetSettings(settings);
  const std::string patternWarning = ChapterPatternWarning(o.speechFiles, config.user.chapterPattern);
  if (!patternWarning.empty()) std::fprintf(stderr, "warning: %s\n", patternWarning.c_str());
  int unlisted = ReportSkippedFolders(batch, sink);
  for (const std::string& f : files) {
    if (!session->AddPath(f, mode)) {
      // Every path is named once here, so a refusal is a document whose
      // text copy could not be made: it must not vanish from the batch.
      sink.ReportItem(f, vl::ItemOutcome::Failed(UnlistedReason(session->RunFolder())));
      ++unlisted;
      continue;
    }
    for (int row = session->ItemCount() - 1; row >= 0; --row) {
      const vl::FileItem item = session->Item(row);
      if (item.sourcePath == f) {
        sink.NameSource(item.workPath, f);
        break;
      }
    }
  }

  // A second signal removes this run's part files and run folder before
  // the process ends, so nothing half-written outlives it.
  auto stop = std::make_unique<StopSignal>([live] { live->Stop(); }, [live] { live->AbandonFiles(); });

  vl::CommandOutcome probe, converted, typed;
  if (session->ItemCount() > 0) {
    session->ProbeAll();
    sink.WaitFor(vl::CommandCode::kProbe, &probe, kForever);
    session->SetOutputFolder(o.outFolder);
    if (!o.outFolder.empty()) unlisted += KeepFolderLayout(*session, batch, o.outFolder, sink);
    if (o.skipExisting) SkipExistingOutputs(*session, outputKind, sink);
    if (session->ItemCount() > 0 && !stop->Stopped()) {
      sink.BeginBatch(session->ItemCount());
      session->ConvertList();
      sink.WaitFor(vl::CommandCode::kConvertList, &converted, kForever);
    }
  }
  const bool typedDone = o.textGiven && o.skipExisting && Exists(TypedTextOutput(o.outFolder, outputKind));
  if (typedDone) sink.ReportSkipped("", TypedTextOutput(o.outFolder, outputKind));
  if (o.textGiven && !typedDone && !stop->Stopped()) {
    sink.BeginBatch(1);
    if (!session->ConvertText(o.text, TypedTextFolder(o.outFolder))) {
      std::fprintf(stderr, "failed: typed text: the run folder %s is not writable\n", session->RunFolder().c_str());
      typed.failed = 1;
    } else {
      sink.WaitFor(vl::CommandCode::kConvertText, &typed, kForever);
    }
  }
  session->WaitUntilIdle(std::chrono::seconds(30));
  const bool stopped = stop->Stopped();
  stop.reset();  // before the session it points at
  live = nullptr;
  session.reset();

  const auto took = std::chrono::steady_clock::now() - started;
  if (stopped) {
    ReportStop(files, o.textGiven, sink, stderr, took);
    return kExitFailed;
  }
  sink.ReportSummary(took);
  const bool anyFailed = unlisted > 0 || probe.failed > 0 || converted.failed > 0 || typed.failed > 0;
  return anyFailed ? kExitFailed : kExitOk;
}

}  // namespace vlcli
