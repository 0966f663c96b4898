#include "jobs/conversion_jobs.h"

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <thread>

#include "jobs/companion_claims.h"
#include "jobs/file_list.h"
#include "model/output_placement.h"
#include "support/paths.h"
#include "support/files.h"

namespace vl {
namespace {

void Count(CommandOutcome& total, bool ok) { (ok ? total.succeeded : total.failed)++; }

bool IsAudioKind(FormatCode kind) { return kind >= FormatCode::kMp3 && kind <= FormatCode::kAmr; }
bool IsTextKind(FormatCode kind) { return IsTextFormat(kind); }

// An item converted before holds its last output file in outputPath; the
// next output goes beside it, not inside it.
std::string OutputFolderOf(const FileItem& item) {
  struct stat st;
  if (!item.outputPath.empty() && stat(item.outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return FolderOf(item.outputPath);
  return item.outputPath;
}

}  // namespace

ConversionJobs::ConversionJobs(const JobEnvironment& env)
    : env_(env), forwarder_(*env.list), tts_(env_, converter_, forwarder_), stt_(env_, converter_, forwarder_) {
  if (!env_.parts) env_.parts = &ownParts_;
  converter_.SetProgressSink(&forwarder_);
}

CommandOutcome ConversionJobs::ProbeAll(const JobContext& ctx) {
  CommandOutcome outcome;
  for (std::optional<FileItem> next = env_.list->FirstUnprobed(); next; next = env_.list->FirstUnprobed()) {
    FileItem& item = *next;
    const bool ok = env_.list->Probe(item);
    item.probed = true;
    if (ok)
      env_.list->Update(item);
    else
      env_.list->RemoveByPath(item.workPath);
    Count(outcome, ok);
    ctx.sink().OnProbeDone(item.workPath, ok);
  }
  return outcome;
}

bool ConversionJobs::ReserveOutput(FileItem& item, FormatCode kind, Output* output, std::string* error) {
  const bool speech = item.mode == ConversionMode::kSpeechToText;
  if (speech ? !IsTextKind(kind) : !IsAudioKind(kind)) {
    *error = speech ? "a recording converts to txt, doc, docx, srt, vtt, json, tsv or lrc" : "a text converts to mp3, wav or amr";
    return false;
  }
  item.outputPath = OutputFolderOf(item);
  output->final = ItemOutputCandidate(item, kind);
  output->part = env_.parts->Create(output->final, error);
  if (output->part.empty()) return false;
  item.outputPath = output->part;
  env_.list->Update(item);
  return true;
}

void ConversionJobs::Report(int row, const FileItem& item, const Output& output, ItemOutcome outcome,
                            const JobContext& ctx, CommandOutcome& total) {
  if (!output.part.empty()) {
    if (outcome.ok || outcome.partial) {
      std::string why;
      const std::string asked = outcome.finalName.empty() ? output.final : outcome.finalName;
      const std::string name = env_.parts->Claim(output.part, asked, &why);
      outcome.outputPath = name;
      if (name.empty()) {
        outcome.ok = outcome.partial = false;
        outcome.error = why;
        DiscardCompanions(*env_.parts, outcome.companions);
      } else {
        why = ClaimCompanions(*env_.parts, name, outcome.companions);
        if (!why.empty()) {
          outcome.ok = false;
          outcome.partial = true;  // the speech is there, a file beside it is not
          outcome.error = why;
        }
      }
    } else {
      env_.parts->Discard(output.part);
      DiscardCompanions(*env_.parts, outcome.companions);
      outcome.outputPath.clear();
    }
    outcome.companions.clear();
    // The list shows the name the output took; the next conversion of the
    // item goes beside it.
    if (std::optional<FileItem> now = env_.list->GetByPath(item.workPath)) {
      now->outputPath = outcome.outputPath.empty() ? FolderOf(output.final) : outcome.outputPath;
      // The list shows the first of several parts.
      env_.list->Update(*now);
    }
  }
  {
    std::lock_guard<std::mutex> lock(countMutex_);
    Count(total, outcome.ok);
  }
  ctx.sink().OnItemDone(row, outcome);
}

// Items run one after the other, except that a text item's output is
// encoded on a second thread while the next text is being synthesised: the
// encoder and the speech engine then use a core each. At most one encode
// is in flight, and items are reported in row order.
CommandOutcome ConversionJobs::ConvertList(const JobContext& ctx) {
  forwarder_.SetSink(&ctx.sink());
  // A stop ends a long decode or encode too, not only the next segment.
  const std::function<bool()> stop = [&ctx] { return ctx.StopRequested(); };
  converter_.SetStopCheck(&stop);
  CommandOutcome outcome;
  std::thread encoding;
  auto finishEncoding = [&] {
    if (encoding.joinable()) encoding.join();
  };
  const int count = env_.list->Count();
  const FormatCode kind = ctx.settings().outputKind;
  for (int row = 0; row < count; ++row) {
    if (ctx.StopRequested()) break;
    std::optional<FileItem> listed = env_.list->Get(row);
    if (!listed) break;  // the list has shrunk
    FileItem& item = *listed;
    std::string error;
    Output output;
    if (!ReserveOutput(item, kind, &output, &error)) {
      finishEncoding();
      Report(row, item, Output{}, ItemOutcome::Failed(error), ctx, outcome);
      continue;
    }
    if (item.mode == ConversionMode::kSpeechToText) {
      finishEncoding();
      forwarder_.SetFirstStageShare(kRecognitionDecodeShare);
      Report(row, item, output, stt_.Convert(item, kind, ctx), ctx, outcome);
      continue;
    }
    forwarder_.SetFirstStageShare(50);
    TextToSpeechJob::SpokenText spoken = tts_.Speak(item, ctx);
    finishEncoding();
    if (!spoken.ok()) {
      Report(row, item, output, ItemOutcome::Failed(spoken.error), ctx, outcome);
      continue;
    }
    if (count > 1) {
      spoken.track = row + 1;
      spoken.trackTotal = count;
    }
    encoding = std::thread([this, row, kind, &ctx, &outcome, output, spoken = std::move(spoken)] {
      Report(row, spoken.item, output, tts_.EncodeSpoken(spoken, kind, ctx), ctx, outcome);
    });
  }
  finishEncoding();
  converter_.SetStopCheck(nullptr);
  forwarder_.SetSink(nullptr);
  return outcome;
}

CommandOutcome ConversionJobs::PreviewItem(int row, const JobContext& ctx) {
  forwarder_.SetSink(nullptr);  // previews report no progress
  ItemOutcome item = tts_.Preview(row, ctx);
  CommandOutcome outcome;
  Count(outcome, item.ok);
  if (!item.ok) ctx.sink().OnItemDone(row, item);
  return outcome;
}

CommandOutcome ConversionJobs::ConvertText(const JobContext& ctx, std::string* writtenPath) {
  forwarder_.SetSink(&ctx.sink());
  forwarder_.SetFirstStageShare(50);
  const std::function<bool()> stop = [&ctx] { return ctx.StopRequested(); };
  converter_.SetStopCheck(&stop);
  ItemOutcome item = tts_.ConvertTyped(ctx);
  converter_.SetStopCheck(nullptr);
  forwarder_.SetSink(nullptr);
  if (item.ok && writtenPath) *writtenPath = item.outputPath;
  CommandOutcome outcome;
  Count(outcome, item.ok);
  ctx.sink().OnItemDone(-1, item);
  return outcome;
}

void ConversionJobs::ClearList() { env_.list->Clear(); }

}  // namespace vl
