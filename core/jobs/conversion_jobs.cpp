#include "core/jobs/conversion_jobs.h"

#include <sys/stat.h>

#include "core/file_list.h"
#include "core/jobs/item_files.h"
#include "core/output_placement.h"
#include "core/unique_path.h"
#include "support/paths.h"

namespace vl {
namespace {

ItemOutcome Failed(const std::string& error) {
  ItemOutcome out;
  out.error = error;
  return out;
}

void Count(CommandOutcome& total, bool ok) { (ok ? total.succeeded : total.failed)++; }

bool IsAudioKind(int kind) { return kind >= kFormatMp3 && kind <= kFormatAmr; }
bool IsTextKind(int kind) { return kind >= kFormatTxt && kind <= kFormatDocx; }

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
  converter_.SetProgressSink(&forwarder_);
}

CommandOutcome ConversionJobs::ProbeAll(const JobContext& ctx) {
  CommandOutcome outcome;
  for (FileItem item = env_.list->FirstUnprobed(); !item.workPath.empty(); item = env_.list->FirstUnprobed()) {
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

ItemOutcome ConversionJobs::ConvertRow(int row, const JobContext& ctx) {
  FileItem item = env_.list->Get(row);
  const int kind = ctx.settings().outputKind;
  const bool speech = item.mode == kSpeechToText;
  if (speech ? !IsTextKind(kind) : !IsAudioKind(kind))
    return Failed(speech ? "a recording converts to txt, doc or docx" : "a text converts to mp3, wav or amr");
  item.outputPath = OutputFolderOf(item);
  const std::string candidate = ItemOutputCandidate(item, kind);
  const std::string out = MakeUniquePath(candidate, true);
  if (out.empty()) return Failed("the output file could not be created in " + FolderOf(candidate));
  item.outputPath = out;
  env_.list->Update(item);

  ItemOutcome outcome = speech ? stt_.Convert(item, kind, ctx) : tts_.Convert(item, kind, ctx);
  if (!outcome.ok && !outcome.partial) {
    RemoveIfPresent(out);
    outcome.outputPath.clear();
  }
  return outcome;
}

CommandOutcome ConversionJobs::ConvertList(const JobContext& ctx) {
  forwarder_.SetSink(&ctx.sink());
  CommandOutcome outcome;
  const int count = env_.list->Count();
  for (int row = 0; row < count; ++row) {
    if (ctx.StopRequested()) break;
    if (env_.list->Get(row).workPath.empty()) break;  // the list has shrunk
    ItemOutcome item = ConvertRow(row, ctx);
    Count(outcome, item.ok);
    ctx.sink().OnItemDone(row, item);
  }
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
  ItemOutcome item = tts_.ConvertTyped(ctx);
  forwarder_.SetSink(nullptr);
  if (item.ok && writtenPath) *writtenPath = item.outputPath;
  CommandOutcome outcome;
  Count(outcome, item.ok);
  ctx.sink().OnItemDone(-1, item);
  return outcome;
}

void ConversionJobs::ClearList() { env_.list->Clear(); }

}  // namespace vl
