#include "jobs/text_to_speech_job.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#include "audio/convert_pcm.h"
#include "audio/pcm_file.h"
#include "audio/pcm_wav.h"
#include "text/chapter_headings.h"
#include "jobs/companion_claims.h"
#include "jobs/file_list.h"
#include "jobs/speech_space.h"
#include "model/output_placement.h"
#include "model/part_files.h"
#include "model/unique_path.h"
#include "support/file_error.h"
#include "support/files.h"
#include "support/paths.h"
#include "text/segment_reader.h"
#include "text/sentence_split.h"
#include "text/text_encoding.h"
#include "text/text_problem.h"

namespace vl {
namespace {

constexpr int kSampleS16 = 1;  // FFmpeg's signed 16-bit sample format

const char* const kStopped = kTextToSpeechStopped;
constexpr double kHeadingPauseSeconds = 0.4;

bool IsBlank(const std::string& text) {
  for (unsigned char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Appends `length` bytes of `from` from `offset` on (-1: to its end) to the
// writer, noting their silences.
bool AppendFile(const std::string& from, int64_t offset, int64_t length, PcmWriter& to, QuietRuns* quiet) {
  std::unique_ptr<FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
  if (!in || fseeko(in.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  std::vector<int16_t> buf(1 << 15);
  for (int64_t left = length < 0 ? INT64_MAX : length; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left / 2, static_cast<int64_t>(buf.size())));
    if (want == 0) break;
    const size_t got = std::fread(buf.data(), sizeof(int16_t), want, in.get());
    if (got == 0) break;
    quiet->Add(buf.data(), got);
    if (!to.Write(buf.data(), got * sizeof(int16_t))) return false;
    left -= static_cast<int64_t>(got * sizeof(int16_t));
  }
  return !std::ferror(in.get());
}

// The local engine answers in Wav at its voice's own rate: nothing is lost
// to an Mp3 in between, nor to a resampling the output may not want. The
// cloud service answers in its Mp3.
ParamMap ReplyFieldsFor(bool localEngine) {
  if (!localEngine) return {};
  return {{"aue", "6"}, {"rate", "native"}};
}

struct HeadedPiece {
  std::string text;
  bool heading = false;
};

std::vector<HeadedPiece> WholePiece(const std::string& text) { return {HeadedPiece{text, false}}; }

// The text cut before and after each heading line; the rest stays whole.
std::vector<HeadedPiece> CutAtHeadings(const std::string& text, const ChapterHeadings& headings, LinePosition& line) {
  std::vector<HeadedPiece> out;
  for (const std::string& sentence : SplitSentences(text)) {
    const bool heading = headings.IsHeading(sentence, line);
    line.After(sentence);
    if (heading || out.empty() || out.back().heading) out.push_back(HeadedPiece{sentence, heading});
    else out.back().text += sentence;
  }
  return out;
}

SynthesisVoice VoiceOf(const ConversionSettings& s) {
  SynthesisVoice v;
  v.per = s.voice;
  v.spd = s.speed;
  v.pit = s.pitch;
  v.vol = s.volume;
  return v;
}

// Why nothing more can be written into the work folder, or "" when it has
// room and takes new files.
std::string FreeSpaceOrWriteProblem(const std::string& workFolder) {
  const std::string folder = workFolder.empty() ? GetTempFolder() : workFolder;
  return folder.empty() ? "" : FolderWriteProblem(folder);
}

std::string SynthesisFailure(bool localEngine, const std::string& reason) {
  const std::string what = localEngine ? "the local speech engine did not synthesise the text"
                                       : "the speech service did not synthesise the text";
  if (!reason.empty()) return what + ": " + reason;
  return localEngine ? what : what + " (network or service failure)";
}

// Why the synthesizer gave up on a segment. The local engine's own words
// (its program missing, say) are the reason on their own; the service
// numbers around them mean nothing to a user of that engine.
std::string SegmentFailure(const SegmentSynthesizer& synthesizer, bool localEngine) {
  if (synthesizer.lastErrorIsLocal()) return synthesizer.lastError();
  const std::string& said = synthesizer.serviceMessage();
  return SynthesisFailure(localEngine, localEngine && !said.empty() ? said : synthesizer.lastError());
}

// Why a listed text item cannot be read, or "".
std::string UnreadableReason(const FileItem& item) {
  const bool document = item.kind == FormatCode::kDoc || item.kind == FormatCode::kDocx;
  if (item.textEncoding < TextEncoding::kAnsi || item.textEncoding > TextEncoding::kUtf8Mark) {
    if (!item.readProblem.empty()) return item.readProblem;
    return document ? "the Word document could not be converted to text" : "the text file could not be read";
  }
  return TextProblemOf(item.workPath, item.textEncoding);
}

// The preview speaks the first 25 characters of the text, wherever the
// segments would cut it: gathered from as many segments as that takes.
bool NextPreviewText(SegmentReader& reader, std::string& text, int64_t& sourceBytes) {
  std::string gathered;
  std::string part;
  int64_t bytes = 0;
  sourceBytes = 0;
  while (PreviewCut(gathered) == gathered && reader.Next(part, bytes)) {
    gathered += part;
    sourceBytes += bytes;
  }
  text = PreviewCut(gathered);
  return sourceBytes > 0;
}

// The typed-text output field holds the file written last once a
// conversion has run; the next file goes beside it, not inside it.
std::string FolderOfOutput(const std::string& field) {
  return RegularFileBytes(field) >= 0 ? FolderOf(field) : field;
}

}  // namespace

std::string PreviewCut(const std::string& utf8, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) return utf8.substr(0, i);
    ++chars;
  }
  return utf8;
}

TextToSpeechJob::TextToSpeechJob(const JobEnvironment& env, const AudioConverter& converter,
                                 IProgressHandler& progress)
    : env_(env), converter_(converter), progress_(progress) {}

std::string TextToSpeechJob::AppendSegment(const std::string& mp3, const std::string& name, bool first,
                                           SpokenSegment spoken, PcmWriter& pcm, Synthesis& result) {
  // The local engine's Wav in the rate and channels already in use is taken
  // as it lies; anything else goes through the decoder.
  PcmWavLayout wav;
  const bool plain = ReadPcm16WavLayout(mp3, &wav) &&
                     (first || (wav.sampleRate == result.sampleRate && wav.channels == result.channels));
  if (plain && first) {
    result.sampleRate = wav.sampleRate;
    result.channels = wav.channels;
  }
  const std::string segmentPcm = plain ? "" : WorkFileName(env_.workFolder, name, ".pcm");
  std::string appendPath = plain ? mp3 : segmentPcm;
  std::string converted;
  if (!plain) {
    AudioStatus status;
    FileItem decoded = converter_.DecodeToPcm(mp3, segmentPcm, false, &status);
    RemoveFileQuietly(mp3);
    if (!decoded.decoded) return "the speech service's audio could not be decoded: " + status.reason();
    if (first) {
      result.sampleRate = decoded.sampleRate;
      result.channels = decoded.channels;
    }
    if (decoded.sampleRate != result.sampleRate || decoded.channels != result.channels) {
      converted = WorkFileName(env_.workFolder, name, "_same.pcm");
      status = ConvertPcm(segmentPcm, decoded.sampleRate, decoded.channels, kSampleS16, converted,
                          result.sampleRate, result.channels, kSampleS16);
      if (!status) {
        RemoveFileQuietly(segmentPcm);
        return "the speech service's audio could not be converted: " + status.reason();
      }
      appendPath = converted;
    }
  }
  spoken.firstFrame = static_cast<int64_t>(pcm.written()) / (2 * result.channels);
  QuietRuns quiet(result.channels, result.sampleRate);
  bool appended = AppendFile(appendPath, plain ? wav.dataOffset : 0, plain ? wav.dataBytes : -1, pcm, &quiet);
  RemoveFileQuietly(plain ? mp3 : segmentPcm);
  RemoveFileQuietly(converted);
  // A heading spoken on its own ends without the pause the engine makes
  // after a line inside a text; it gets one, so the chapter does not run
  // straight on.
  if (appended && spoken.heading) {
    const std::vector<int16_t> pause(static_cast<size_t>(kHeadingPauseSeconds * result.sampleRate) * result.channels);
    quiet.Add(pause.data(), pause.size());
    appended = pcm.Write(pause.data(), pause.size() * sizeof(int16_t));
  }
  spoken.frames = quiet.frames();
  PlaceSentences(spoken, quiet.Runs(), result.sampleRate);
  if (appended) {
    result.segments.push_back(std::move(spoken));
    return "";
  }
  return pcm.ok() ? "the decoded audio could not be read back from " + appendPath : pcm.FailureReason();
}

// Segment N's audio is decoded and appended on a second thread while the
// service synthesises segment N+1; one decode is in flight at most, so the
// PCM still grows in segment order.
TextToSpeechJob::Synthesis TextToSpeechJob::SynthesizeToPcm(SegmentReader& reader, const std::string& stem,
                                                            const std::string& pcmPath,
                                                            const std::string& progressPath,
                                                            int64_t progressTotal, bool preview,
                                                            const JobContext& ctx, const SpeechSpaceCheck* space) {
  Synthesis result;
  // The network notice is about the cloud: the local engine never shows it.
  SegmentSynthesizer synthesizer(env_.localEngine ? nullptr : env_.prompter, env_.sleeper, env_.clients);
  synthesizer.SetVoice(VoiceOf(ctx.settings()));
  synthesizer.SetReplyFields(ReplyFieldsFor(env_.localEngine));
  const char* const replyExtension = env_.localEngine ? ".wav" : ".mp3";
  synthesizer.SetCancel([&ctx] { return ctx.StopRequested(); });
  PcmWriter pcm;
  if (!pcm.Open(pcmPath)) {
    result.error = pcm.FailureReason();
    return result;
  }
  std::future<std::string> appending;
  // Text bytes whose PCM is appended, and those of the append in flight.
  int64_t appendedUpTo = 0, inFlightUpTo = 0;
  auto finishAppending = [&] {
    std::string error = appending.valid() ? appending.get() : "";
    // A decode the stop cut short is the stop, not a fault of the audio.
    if (!error.empty() && ctx.StopRequested()) error = kStopped;
    if (result.error.empty()) result.error = error;
    appendedUpTo = inFlightUpTo;
    return result.error.empty();
  };
  int segment = 0;
  std::string text;
  int64_t sourceBytes = 0;
  // A chapter's file starts with its heading: the heading is spoken on its
  // own, so where it starts is a segment's start.
  const bool byChapter = !preview && ctx.settings().speechFiles.splitChapters;
  const ChapterHeadings headings(ctx.settings().speechFiles.chapterPattern);
  LinePosition line;
  while (preview ? segment == 0 && NextPreviewText(reader, text, sourceBytes) : reader.Next(text, sourceBytes)) {
    const std::vector<HeadedPiece> pieces = byChapter ? CutAtHeadings(text, headings, line) : WholePiece(text);
    for (const HeadedPiece& headed : pieces) {
      const std::string& piece = headed.text;
      SpokenSegment spoken;
      spoken.heading = headed.heading;
      if (ctx.StopRequested()) {
        finishAppending();
        result.error = kStopped;
        return result;
      }
      if (IsBlank(piece)) continue;  // nothing to say; the service would refuse it
      spoken.text = piece;
      const std::string name = stem + std::to_string(segment);
      const std::string mp3 = WorkFileName(env_.workFolder, name, replyExtension);
      const bool synthesized = synthesizer.SynthesizeSegment(piece, mp3);
      if (!finishAppending()) {
        RemoveFileQuietly(mp3);
        return result;
      }
      if (!synthesized) {
        RemoveFileQuietly(mp3);
        // A stop is a stop; the segment's audio may have come and found no
        // room: a full disk is named as such, not as a failure of the service.
        result.error = ctx.StopRequested() ? kStopped : FreeSpaceOrWriteProblem(env_.workFolder);
        // A notice may have been shown; the item ends here, without a second one.
        if (result.error.empty()) result.error = SegmentFailure(synthesizer, env_.localEngine);
        return result;
      }
      // No append runs now: the PCM's size is settled.
      if (space) {
        result.error = space->During(appendedUpTo, progressTotal, pcm.written());
        if (!result.error.empty()) {
          RemoveFileQuietly(mp3);
          return result;
        }
      }
      const bool first = segment == 0;
      inFlightUpTo = reader.FileOffset();
      appending = std::async(std::launch::async, [this, mp3, name, first, spoken, &pcm, &result] {
        return AppendSegment(mp3, name, first, spoken, pcm, result);
      });
      ++segment;
    }
    if (!progressPath.empty()) progress_.OnDecodeProgress(progressPath, reader.FileOffset(), progressTotal);
    if (preview) break;
  }
  if (!finishAppending()) return result;
  if (reader.ReadFailed()) {
    result.error = "the text could not be read";
    return result;
  }
  if (segment == 0) {
    result.error = "the text is empty";
    return result;
  }
  if (!pcm.Commit()) {
    result.error = pcm.FailureReason();
    return result;
  }
  result.frames = RegularFileBytes(pcmPath) / (2 * result.channels);
  result.ok = true;
  return result;
}

TextToSpeechJob::SpokenText TextToSpeechJob::Speak(FileItem item, const JobContext& ctx) {
  SpokenText spoken;
  spoken.error = UnreadableReason(item);
  if (!spoken.ok()) return spoken;
  SegmentReader reader;
  if (!reader.Open(item.workPath, item.textEncoding)) {
    spoken.error = "the text file could not be read";
    return spoken;
  }
  const int64_t total = std::max<int64_t>(RegularFileBytes(item.workPath), 0);
  const std::string progressPath = item.previewItem ? "" : item.workPath;
  // Reserved, so two items (or two programs) with one base name never
  // write the same intermediate file.
  item.pcmPath = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, "_pcm.pcm"), true, 0600);
  if (item.pcmPath.empty()) {
    spoken.error = WorkFolderProblem(env_.workFolder);
    return spoken;
  }
  const SpeechSpaceCheck space(env_.workFolder, FolderOf(item.outputPath), ctx.settings().outputKind);
  spoken.error = space.Before(item.charCount > 0 ? item.charCount : total);
  if (!spoken.ok()) {
    RemoveFileQuietly(item.pcmPath);
    return spoken;
  }
  Synthesis synthesis =
      SynthesizeToPcm(reader, item.baseName, item.pcmPath, progressPath, total, false, ctx, &space);
  if (!synthesis.ok) {
    RemoveFileQuietly(item.pcmPath);
    spoken.error = synthesis.error;
    return spoken;
  }
  item.sampleRate = synthesis.sampleRate;
  item.channels = synthesis.channels;
  item.bitsPerSample = 16;
  item.totalSamples = synthesis.frames;
  item.decoded = true;
  spoken.item = item;
  spoken.segments = std::move(synthesis.segments);
  return spoken;
}

ItemOutcome TextToSpeechJob::EncodeSpoken(const SpokenText& spoken, FormatCode outputKind, const JobContext& ctx) {
  if (!spoken.ok()) return ItemOutcome::Failed(spoken.error);
  Synthesis described;
  described.sampleRate = spoken.item.sampleRate;
  described.channels = spoken.item.channels;
  described.frames = spoken.item.totalSamples;
  described.segments = spoken.segments;
  const SpeechFileOptions& files = ctx.settings().speechFiles;
  const std::vector<FrameRange> parts =
      files.Splits() ? SpeechParts(described.segments, described.frames, described.sampleRate, files.splitChapters,
                                   files.splitMinutes)
                     : std::vector<FrameRange>{};
  const AudioTags tags = SpeechTags(ctx.settings(), spoken.item.baseName, spoken.track, spoken.trackTotal);
  ItemOutcome outcome =
      parts.size() > 1
          ? EncodeParts(spoken, described, parts, outputKind, ctx)
          : Encode(spoken.item, described, outputKind, spoken.item.pcmPath, spoken.item.outputPath, ctx, tags);
  RemoveFileQuietly(spoken.item.pcmPath);
  return outcome;
}

ItemOutcome TextToSpeechJob::Convert(FileItem item, FormatCode outputKind, const JobContext& ctx) {
  return EncodeSpoken(Speak(std::move(item), ctx), outputKind, ctx);
}

ItemOutcome TextToSpeechJob::Preview(int row, const JobContext& ctx) {
  std::optional<FileItem> listed = env_.list->Get(row);
  if (!listed) return ItemOutcome::Failed("the file is no longer in the list");
  FileItem item = *listed;
  if (item.mode != ConversionMode::kTextToSpeech) return ItemOutcome::Failed("only texts have a spoken preview");
  const std::string unreadable = UnreadableReason(item);
  if (!unreadable.empty()) return ItemOutcome::Failed(unreadable);
  const std::string wav = MakeUniquePath(ItemPreviewCandidate(item, env_.workFolder), true, 0600);
  if (wav.empty()) return ItemOutcome::Failed(WorkFolderProblem(env_.workFolder));
  item.previewPath = wav;
  item.previewItem = true;
  env_.list->Update(item);

  const std::string pcm = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, "_preview.pcm"), true, 0600);
  SegmentReader reader;
  ItemOutcome outcome;
  if (pcm.empty() || !reader.Open(item.workPath, item.textEncoding)) {
    outcome = ItemOutcome::Failed("the text file could not be read");
  } else {
    Synthesis synthesis = SynthesizeToPcm(reader, item.baseName, pcm, "", 0, true, ctx);
    outcome =
        synthesis.ok ? Encode(item, synthesis, FormatCode::kWav, pcm, wav, ctx) : ItemOutcome::Failed(synthesis.error);
  }
  RemoveFileQuietly(pcm);
  if (!outcome.ok) {
    RemoveFileQuietly(wav);
    std::optional<FileItem> now = env_.list->Get(row);
    if (now && now->workPath == item.workPath) {
      now->previewPath.clear();
      env_.list->Update(*now);
    }
  }
  return outcome;
}

ItemOutcome TextToSpeechJob::ConvertTyped(const JobContext& ctx) {
  const ConversionSettings& s = ctx.settings();
  const bool preview = s.preview;
  const FormatCode format = preview ? FormatCode::kWav : s.outputKind;
  if (!IsAudioFormat(format)) return ItemOutcome::Failed("the output format is not an audio format");
  // Typed text is UTF-8 on this platform; a mark, when present, is skipped.
  const TextEncoding encoding = DetectTextBom(s.textSourceFile) == CodeValue(TextEncoding::kUtf8Mark)
                                    ? TextEncoding::kUtf8Mark
                                    : TextEncoding::kUtf8;
  SegmentReader reader;
  if (!reader.Open(s.textSourceFile, encoding)) return ItemOutcome::Failed("the typed text could not be read");

  // A try-listen file stays in the run folder; a conversion is made as a
  // part file beside its final name and claims that name when whole.
  const std::string candidate =
      preview ? TypedTextPreviewCandidate(env_.workFolder)
              : TypedTextOutputCandidate(TypedTextOutputFolder(FolderOfOutput(s.textOutput)), format, s.textOutputStem);
  std::string why = "the output file could not be created in " + FolderOf(candidate);
  const std::string out = preview ? MakeUniquePath(candidate, true, 0600) : env_.parts->Create(candidate, &why);
  if (out.empty()) return ItemOutcome::Failed(why);
  const std::string pcm = MakeUniquePath(TypedTextPcmCandidate(env_.workFolder), true, 0600);

  FileItem item;
  item.workPath = s.textSourceFile;
  item.decodedPcmPath = pcm;
  item.previewItem = preview;
  Synthesis synthesis;
  const SpeechSpaceCheck space(env_.workFolder, FolderOf(out), format);
  const int64_t total = std::max<int64_t>(RegularFileBytes(s.textSourceFile), 0);
  if (pcm.empty())
    synthesis.error = WorkFolderProblem(env_.workFolder);
  else if (!preview)
    synthesis.error = space.Before(total);
  if (!pcm.empty() && synthesis.error.empty())
    synthesis = SynthesizeToPcm(reader, "vlconverter", pcm, "", total, preview, ctx, preview ? nullptr : &space);
  const AudioTags tags = preview ? AudioTags{} : SpeechTags(s, BaseNameOf(candidate), 0, 0);
  ItemOutcome outcome =
      synthesis.ok ? Encode(item, synthesis, format, pcm, out, ctx, tags) : ItemOutcome::Failed(synthesis.error);
  RemoveFileQuietly(pcm);
  if (preview) {
    if (!outcome.ok) RemoveFileQuietly(out);
    return outcome;
  }
  if (!outcome.ok) {
    env_.parts->Discard(out);
    DiscardCompanions(*env_.parts, outcome.companions);
    return outcome;
  }
  outcome.outputPath = env_.parts->Claim(out, candidate, &why);
  if (outcome.outputPath.empty()) {
    DiscardCompanions(*env_.parts, outcome.companions);
    return ItemOutcome::Failed(why);
  }
  why = ClaimCompanions(*env_.parts, outcome.outputPath, outcome.companions);
  outcome.companions.clear();
  if (!why.empty()) {
    outcome.ok = false;
    outcome.partial = true;
    outcome.error = why;
  }
  return outcome;
}

}  // namespace vl
