#include "jobs/speech_to_text_job.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "audio/convert_pcm.h"
#include "audio/output_dispatch.h"
#include "audio/resample_pcm.h"
#include "jobs/chunk_cues.h"
#include "jobs/file_list.h"
#include "jobs/service_chunk_recognizer.h"
#include "jobs/subtitle_file.h"
#include "jobs/ordered_recognition.h"
#include "model/output_placement.h"
#include "model/unique_path.h"
#include "text/document_helper.h"
#include "support/file_error.h"
#include "support/files.h"
#include "support/paths.h"

namespace vl {
namespace {

constexpr int kRecognitionRate = 16000;
constexpr int kSampleS16 = 1;
constexpr int kQuality = 128;
// 16-bit mono at 16000 Hz.
size_t LocalChunkBytes(const IChunkRecognizer& r) {
  const double seconds = r.LongestChunkSeconds() > 1 ? r.LongestChunkSeconds() : 10.0;
  return static_cast<size_t>(seconds * 16000) * 2;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

const char kNoSpeech[] = "no speech was recognised";
// 16 kHz mono 16-bit, twice: the resampled copy and the mono one.
constexpr uint64_t kMinPreparedBytesPerSecond = 2 * 32000;

// The start of a recording its language is found in: four windows of the
// models, so a long silence or music before the speech is skipped.
constexpr size_t kLanguageProbeBytes = 4 * 30 * 16000 * 2;
// A language heard this surely, other than the one chosen, is worth a word.
constexpr double kConfidentLanguage = 0.8;

// The first bytes of the prepared recording; fewer when it is shorter or
// cannot be read (the recognition that follows names the fault).
std::vector<unsigned char> ReadStart(const std::string& path, size_t bytes) {
  std::vector<unsigned char> out(bytes);
  std::unique_ptr<FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  out.resize(in ? std::fread(out.data(), 1, out.size(), in.get()) & ~static_cast<size_t>(1) : 0);
  return out;
}

std::string Percent(double p) { return std::to_string(static_cast<int>(p * 100 + 0.5)) + " %"; }

// What the outcome says about the language, where the recognizer heard one
// (pocketsphinx does not, nor does anyone in silence): the one heard when it
// was to be found, else the chosen one, with a warning when the recording
// sounds surely like another.
void TellLanguage(const std::string& chosen, const HeardLanguage& heard, ItemOutcome* outcome) {
  if (heard.language.empty()) return;
  if (chosen == "auto") {
    outcome->language = heard.language;
    outcome->languageProbability = heard.probability;
    return;
  }
  outcome->language = chosen;
  if (heard.language == chosen || heard.probability < kConfidentLanguage) return;
  outcome->warning = "the recording sounds like the language \"" + heard.language + "\" (" + Percent(heard.probability) +
                     "), not the chosen \"" + chosen + "\"; --language auto reads it in the language heard";
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The cues as a private work file for the output to be made from; "" or why
// it could not be written.
std::string WriteSubtitleWorkFile(const std::string& path, FormatCode outputKind, const TimedTranscript& timed) {
  return WriteSubtitleFile(path, TimedFileText(outputKind, timed));
}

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
  // The recording is prepared as two copies at 16 kHz (all channels, then
  // mono) at the least: a disk without room for them is named before the
  // decode starts, with the sizes.
  const std::string folder = env_.workFolder.empty() ? GetTempFolder() : env_.workFolder;
  *error = FreeSpaceProblem(folder, kMinPreparedBytesPerSecond * static_cast<uint64_t>(std::max(0, item.durationSeconds)));
  if (!error->empty()) return false;
  // Reserved from the nominal names each time, so two items with one base
  // name never share an intermediate.
  item.decodedPcmPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, ".pcm"), true, 0600);
  if (item.decodedPcmPath.empty()) {
    *error = WorkFolderProblem(env_.workFolder);
    return false;
  }
  AudioStatus status;
  FileItem decoded = converter_.DecodeToPcm(item.workPath, item.decodedPcmPath, true, &status);
  if (!decoded.decoded) {
    *error = status.reason();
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
    *error = WorkFolderProblem(env_.workFolder);
    return false;
  }
  status = ResamplePcm(item.decodedPcmPath, item.middlePcmPath, item.sampleRate, kRecognitionRate, item.channels);
  RemoveFileQuietly(item.decodedPcmPath);
  if (status)
    status = ConvertPcm(item.middlePcmPath, kRecognitionRate, item.channels, kSampleS16, item.pcmPath,
                        kRecognitionRate, 1, kSampleS16);
  RemoveFileQuietly(item.middlePcmPath);
  if (!status) *error = "the recording could not be prepared for recognition: " + status.reason();
  return status.ok();
}

ItemOutcome SpeechToTextJob::WriteOutput(const FileItem& item, FormatCode outputKind, const std::string& textPath,
                                         const std::string& sourcePath, bool complete, const std::string& failure) {
  const int64_t bytes = RegularFileBytes(textPath);
  if (!complete && bytes <= 0) return ItemOutcome::Failed(failure);
  // A recording without speech (silence, a tone) is converted all the
  // same: its text is empty, and the user is told why.
  const bool silent = complete && bytes <= 0;
  std::string helperWhy;
  auto writer = [this, &helperWhy](const std::string& in, const std::string& out) {
    const std::string helper = env_.helperPath.empty() ? DocumentHelperPath() : env_.helperPath;
    return RunDocumentHelperAt(helper, in, out, env_.helperTimeout, &helperWhy);
  };
  const AudioStatus written =
      EncodeListOutput(converter_, item, outputKind, item.pcmPath, sourcePath, item.outputPath, kQuality, writer);
  if (!written) {
    const bool document = outputKind == FormatCode::kDoc || outputKind == FormatCode::kDocx;
    if (IsSubtitleKind(outputKind)) return ItemOutcome::Failed("the subtitles could not be written: " + written.reason());
    if (!document) return ItemOutcome::Failed("the text file could not be written: " + written.reason());
    return ItemOutcome::Failed(helperWhy.empty() ? written.reason()
                                                 : "the Word document could not be written: " + helperWhy);
  }
  ItemOutcome out;
  out.outputPath = item.outputPath;
  out.ok = complete;
  out.partial = !complete;
  if (!complete) out.error = failure + " (the output holds the text recognised before that)";
  if (silent) out.note = kNoSpeech;
  return out;
}

ItemOutcome SpeechToTextJob::Convert(FileItem item, FormatCode outputKind, const JobContext& ctx) {
  std::string error;
  const std::string textPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, ".txt"), true, 0600);
  if (textPath.empty()) return ItemOutcome::Failed(WorkFolderProblem(env_.workFolder));
  const bool subtitles = IsSubtitleKind(outputKind);
  std::string subtitlePath;
  auto cleanup = [&] {
    RemoveFileQuietly(item.decodedPcmPath);
    RemoveFileQuietly(item.middlePcmPath);
    RemoveFileQuietly(item.pcmPath);
    RemoveFileQuietly(textPath);
    RemoveFileQuietly(subtitlePath);
  };
  if (!PrepareRecognition(item, &error) || ctx.StopRequested()) {
    cleanup();
    const bool stopped = error.empty() || ctx.StopRequested();
    return ItemOutcome::Failed(stopped ? "stopped before the file was finished" : error);
  }

  std::unique_ptr<FILE, FileCloser> text(std::fopen(textPath.c_str(), "wb"));
  std::unique_ptr<IChunkRecognizer> service;
  if (!env_.localRecognizer)
    service = std::make_unique<ServiceChunkRecognizer>(ctx.settings().devPid, ctx.settings().language,
                                                       env_.prompter, env_.sleeper, !env_.localEngine,
                                                       [&ctx] { return ctx.StopRequested(); }, env_.clients);
  // "auto": the language is found once per recording, in its first speech,
  // and every chunk is read in it (by the model chosen for it). A recording
  // of one chunk is read by the recognizer that finds the language itself,
  // which costs no window more.
  std::string language = ctx.settings().language;
  const int64_t total = RegularFileBytes(item.pcmPath);
  HeardLanguage heard;
  if (env_.localRecognizer && language == "auto" &&
      total > static_cast<int64_t>(LocalChunkBytes(env_.localRecognizer->ForLanguage(language)))) {
    heard = env_.localRecognizer->GuessLanguage(ReadStart(item.pcmPath, kLanguageProbeBytes),
                                                [&ctx] { return ctx.StopRequested(); });
  }
  IChunkRecognizer* local = nullptr;
  if (env_.localRecognizer)
    local = &env_.localRecognizer->ForLanguage(heard.language.empty() ? language : heard.language);
  IChunkRecognizer& recognizer = local ? *local : *service;
  std::string sofar;
  int writeError = 0;  // errno of a failed write of the recognised text
  RecognitionCallbacks callbacks;
  callbacks.append = [&](const std::string& chunk) {
    const size_t before = sofar.size();
    AppendChunkText(sofar, chunk);
    const std::string added = sofar.substr(before);
    progress_.OnRecognisedText(item.workPath, chunk);
    // Only the last character is needed to join the next chunk.
    if (sofar.size() > 16) sofar.erase(0, sofar.size() - 16);
    if (added.empty() || std::fwrite(added.data(), 1, added.size(), text.get()) == added.size()) return true;
    writeError = errno;
    return false;
  };
  HeardLanguage firstHeard;  // in the first chunk with speech
  TimedTranscript timed;
  CueLimits limits;
  if (ctx.settings().maxCueSeconds > 0) limits.maxSeconds = ctx.settings().maxCueSeconds;
  if (ctx.settings().maxLineChars > 0) limits.maxLineChars = ctx.settings().maxLineChars;
  callbacks.timed = [&](const ChunkText& chunk, const ChunkSpan& span) {
    if (firstHeard.language.empty()) firstHeard = chunk.heard;
    if (subtitles) AppendChunkTimes(chunk, span, kRecognitionRate, limits, timed);
    return true;
  };
  recognizer.SetWordTimes(subtitles);
  callbacks.progress = [&](int64_t done) { progress_.OnEncodeProgress(item.workPath, done, total); };
  callbacks.stopRequested = [&] { return ctx.StopRequested(); };

  RecognitionRun run;
  // The service's chunk sizes are its own limits. A local recognizer gets
  // chunks as long as it reads well, each ending at a pause, so no word is
  // cut in two and lost.
  const size_t chunkBytes = local ? LocalChunkBytes(*local) : ChunkBytesFor(item.durationSeconds);
  if (text) run = RecognizeInOrder(item.pcmPath, chunkBytes, recognizer, callbacks, local != nullptr);
  else run.error = WorkFolderProblem(env_.workFolder);
  const bool opened = text != nullptr;
  const bool closed = opened && std::fclose(text.release()) == 0;
  if (opened && !closed && writeError == 0) writeError = errno;
  if (writeError != 0 && !run.stopped) {
    run.ok = false;
    run.error = "the recognised text could not be written: " + DescribeFileError(writeError, textPath, FileAction::kWrite);
  }
  if (run.stopped) {
    cleanup();
    return ItemOutcome::Failed("stopped before the file was finished");
  }
  // The cues are few (one per chunk or per spoken phrase), so they are
  // written whole once recognition ends, the ones before a failure too.
  if (subtitles) {
    // A recognizer that does not say which language it heard read the chosen one.
    if (timed.language.empty()) timed.language = ctx.settings().language;
    const std::string ext = std::string(".") + ExtensionOfFormat(outputKind);
    subtitlePath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, ext), true, 0600);
    const std::string why =
        subtitlePath.empty() ? WorkFolderProblem(env_.workFolder) : WriteSubtitleWorkFile(subtitlePath, outputKind, timed);
    if (!why.empty()) {
      cleanup();
      return ItemOutcome::Failed(why);
    }
  }
  ItemOutcome outcome = WriteOutput(item, outputKind, textPath, subtitles ? subtitlePath : textPath, run.ok, run.error);
  if (local && (outcome.ok || outcome.partial)) TellLanguage(language, heard.language.empty() ? firstHeard : heard, &outcome);
  cleanup();
  return outcome;
}

}  // namespace vl
