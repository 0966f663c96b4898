#include "jobs/speech_to_text_job.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "audio/convert_pcm.h"
#include "audio/output_dispatch.h"
#include "audio/resample_pcm.h"
#include "jobs/file_list.h"
#include "jobs/service_chunk_recognizer.h"
#include "jobs/ordered_recognition.h"
#include "model/output_placement.h"
#include "model/unique_path.h"
#include "text/document_helper.h"
#include "support/files.h"

namespace vl {
namespace {

constexpr int kRecognitionRate = 16000;
constexpr int kSampleS16 = 1;
constexpr int kQuality = 128;
constexpr size_t kLocalChunkBytes = 320000;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void AppendChunkText(std::string& sofar, const std::string& next) {
  if (next.empty()) return;
  if (!sofar.empty() && IsWordChar(sofar.back()) && IsWordChar(next.front())) sofar += ' ';
  sofar += next;
}

SpeechToTextJob::SpeechToTextJob(const JobEnvironment& env, const AudioConverter& converter,
                                 IProgressHandler& progress)
    : env_(env), converter_(converter), progress_(progress) {}

bool SpeechToTextJob::PrepareRecognition(FileItem& item, std::string* error) {
  // Reserved from the nominal names each time, so two items with one base
  // name never share an intermediate.
  item.decodedPcmPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, ".pcm"), true, 0600);
  if (item.decodedPcmPath.empty()) {
    *error = "the temporary folder is not writable";
    return false;
  }
  FileItem decoded = converter_.DecodeToPcm(item.workPath, item.decodedPcmPath, true);
  if (!decoded.decoded) {
    *error = "no audio could be decoded from the recording";
    return false;
  }
  item.sampleRate = decoded.sampleRate;
  item.channels = decoded.channels;
  item.bitsPerSample = decoded.bitsPerSample;
  item.totalSamples = decoded.totalSamples;
  item.decoded = true;
  item.pcmPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, "_pcm.pcm"), true, 0600);
  item.middlePcmPath = MakeUniquePath(MiddlePcmCandidate(item, env_.workFolder), true, 0600);
  env_.list->Update(item);
  if (item.pcmPath.empty() || item.middlePcmPath.empty()) {
    *error = "the temporary folder is not writable";
    return false;
  }
  const bool resampled =
      ResamplePcm(item.decodedPcmPath, item.middlePcmPath, item.sampleRate, kRecognitionRate, item.channels);
  RemoveFileQuietly(item.decodedPcmPath);
  const bool mono = resampled && ConvertPcm(item.middlePcmPath, kRecognitionRate, item.channels, kSampleS16,
                                            item.pcmPath, kRecognitionRate, 1, kSampleS16);
  RemoveFileQuietly(item.middlePcmPath);
  if (!mono) *error = "the recording could not be converted for recognition";
  return mono;
}

ItemOutcome SpeechToTextJob::WriteOutput(const FileItem& item, int outputKind, const std::string& textPath,
                                         bool complete, const std::string& failure) {
  const int64_t bytes = RegularFileBytes(textPath);
  if (!complete && bytes <= 0) return ItemOutcome::Failed(failure);
  if (complete && bytes <= 0) return ItemOutcome::Failed("no speech was recognised in the recording");
  std::string helperWhy;
  auto writer = [this, &helperWhy](const std::string& in, const std::string& out) {
    const std::string helper = env_.helperPath.empty() ? DocumentHelperPath() : env_.helperPath;
    return RunDocumentHelperAt(helper, in, out, env_.helperTimeout, &helperWhy);
  };
  if (!EncodeListOutput(converter_, item, outputKind, item.pcmPath, textPath, item.outputPath, kQuality,
                        writer)) {
    const bool document = outputKind == kFormatDoc || outputKind == kFormatDocx;
    if (!document) return ItemOutcome::Failed("the text file could not be written");
    return ItemOutcome::Failed(helperWhy.empty() ? "the Word document could not be written"
                                                 : "the Word document could not be written: " + helperWhy);
  }
  ItemOutcome out;
  out.outputPath = item.outputPath;
  out.ok = complete;
  out.partial = !complete;
  if (!complete) out.error = failure + " (the output holds the text recognised before that)";
  return out;
}

ItemOutcome SpeechToTextJob::Convert(FileItem item, int outputKind, const JobContext& ctx) {
  std::string error;
  const std::string textPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, ".txt"), true, 0600);
  if (textPath.empty()) return ItemOutcome::Failed("the temporary folder is not writable");
  auto cleanup = [&] {
    RemoveFileQuietly(item.decodedPcmPath);
    RemoveFileQuietly(item.middlePcmPath);
    RemoveFileQuietly(item.pcmPath);
    RemoveFileQuietly(textPath);
  };
  if (!PrepareRecognition(item, &error) || ctx.StopRequested()) {
    cleanup();
    return ItemOutcome::Failed(error.empty() ? "stopped before the file was finished" : error);
  }

  std::unique_ptr<FILE, FileCloser> text(std::fopen(textPath.c_str(), "wb"));
  std::unique_ptr<IChunkRecognizer> service;
  if (!env_.localRecognizer)
    service = std::make_unique<ServiceChunkRecognizer>(ctx.settings().devPid, ctx.settings().language,
                                                       env_.prompter, env_.sleeper, !env_.localEngine,
                                                       [&ctx] { return ctx.StopRequested(); }, env_.clients);
  IChunkRecognizer& recognizer = env_.localRecognizer ? *env_.localRecognizer : *service;
  std::string sofar;
  const int64_t total = RegularFileBytes(item.pcmPath);
  RecognitionCallbacks callbacks;
  callbacks.append = [&](const std::string& chunk) {
    const size_t before = sofar.size();
    AppendChunkText(sofar, chunk);
    const std::string added = sofar.substr(before);
    // Only the last character is needed to join the next chunk.
    if (sofar.size() > 16) sofar.erase(0, sofar.size() - 16);
    return added.empty() || std::fwrite(added.data(), 1, added.size(), text.get()) == added.size();
  };
  callbacks.progress = [&](int64_t done) { progress_.OnEncodeProgress(item.workPath, done, total); };
  callbacks.stopRequested = [&] { return ctx.StopRequested(); };

  RecognitionRun run;
  // The service's chunk sizes are its own limits; the local recognizers
  // take 10 s chunks always, so a short recording still spreads over
  // several instances and a stop waits for 10 s of audio at most.
  const size_t chunkBytes = env_.localRecognizer ? kLocalChunkBytes : ChunkBytesFor(item.durationSeconds);
  if (text) run = RecognizeInOrder(item.pcmPath, chunkBytes, recognizer, callbacks);
  else run.error = "the temporary folder is not writable";
  const bool closed = text && std::fclose(text.release()) == 0;
  if (!closed && run.ok) {
    run.ok = false;
    run.error = "the recognised text could not be written";
  }
  ItemOutcome outcome = run.stopped ? ItemOutcome::Failed("stopped before the file was finished")
                                    : WriteOutput(item, outputKind, textPath, run.ok, run.error);
  cleanup();
  return outcome;
}

}  // namespace vl
