// The text-to-speech job's encoding side: a spoken text's PCM into its
// output at the asked rate with its tags, its subtitles beside it, and a
// long text's parts.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/convert_pcm.h"
#include "audio/output_dispatch.h"
#include "jobs/companion_claims.h"
#include "jobs/subtitle_file.h"
#include "jobs/text_to_speech_job.h"
#include "model/output_placement.h"
#include "model/part_files.h"
#include "model/unique_path.h"
#include "support/file_error.h"
#include "support/files.h"
#include "support/paths.h"

namespace vl {
namespace {

constexpr int kQuality = 128;
constexpr int kSampleS16 = 1;  // FFmpeg's signed 16-bit sample format
const char* const kStopped = kTextToSpeechStopped;

}  // namespace

// A title from the settings wins over name. EncodeParts relies on this when it builds the parts'
// album and titles from the result.
AudioTags SpeechTags(const ConversionSettings& s, const std::string& name, int track, int trackTotal) {
  AudioTags tags;
  tags.title = s.speechFiles.title.empty() ? name : s.speechFiles.title;
  tags.artist = s.speechFiles.artist;
  tags.album = s.speechFiles.album;
  tags.track = track;
  tags.trackTotal = trackTotal;
  return tags;
}

// Leaves *converted empty when the PCM can be encoded as it is, which tells Encode to use the
// original. Once a work file is reserved its path stays in *converted even on failure, so the
// caller must remove it. The item's rate and length change only after a successful conversion.
std::string TextToSpeechJob::AtOutputRate(FileItem& item, FormatCode format, const std::string& pcm,
                                          const JobContext& ctx, std::string* converted) {
  const int rate = ctx.settings().speechFiles.sampleRate;
  // Amr has one rate of its own, which its encoder brings the audio to.
  if (format == FormatCode::kAmr || rate <= 0 || rate == item.sampleRate) return "";
  const std::string stem = item.baseName.empty() ? "vlconverter" : item.baseName;
  *converted = MakeUniquePath(WorkFileName(env_.workFolder, stem, "_rate.pcm"), true, 0600);
  if (converted->empty()) return WorkFolderProblem(env_.workFolder);
  const AudioStatus done =
      ConvertPcm(pcm, item.sampleRate, item.channels, kSampleS16, *converted, rate, item.channels, kSampleS16);
  if (!done) return "the speech could not be brought to " + std::to_string(rate) + " Hz: " + done.reason();
  item.sampleRate = rate;
  // The length is taken from the file written: 96000 bytes of mono are 48000 frames, of stereo
  // 24000.
  item.totalSamples = RegularFileBytes(*converted) / (2 * item.channels);
  return "";
}

std::string TextToSpeechJob::WriteSubtitlePart(const Synthesis& synthesis, const FileItem& item,
                                               const std::string& out, int64_t fromFrame, int64_t toFrame,
                                               const JobContext& ctx, CompanionOutput* part) {
  const SpeechSubtitles style = ctx.settings().speechFiles.subtitles;
  const std::string stem = item.baseName.empty() ? "vlconverter" : item.baseName;
  // The final name follows the audio's when it is claimed; only the folder
  // and the extension matter here.
  const std::string candidate = FolderOf(out) + stem + "." + SpeechSubtitlesExtension(style);
  // A default message, passed to Create so that it can be replaced by a closer reason.
  std::string why = "the subtitle file could not be created in " + FolderOf(candidate);
  part->part = env_.parts->Create(candidate, &why);
  if (part->part.empty()) return why;
  part->final = candidate;
  // Ties the subtitles to the output listed just before them, so they must directly follow their
  // audio in the companions.
  part->besidePrevious = true;
  // The segments count frames at the rate of the synthesis, so that rate is used here even when
  // the audio was converted to another one.
  const std::vector<SubtitleCue> cues = SpokenCues(synthesis.segments, synthesis.sampleRate, fromFrame, toFrame);
  why = WriteSubtitleFile(part->part, SpokenSubtitleText(style, cues));
  if (!why.empty()) env_.parts->Discard(part->part);
  return why;
}

// Encodes one PCM file, a whole speech or one part, and makes its subtitles. synthesis.frames is
// the length of this PCM, while fromFrame says where it starts in the whole speech, which is what
// the segments are measured against. The item is a copy, so a changed rate does not carry over to
// the next part.
ItemOutcome TextToSpeechJob::Encode(FileItem item, const Synthesis& synthesis, FormatCode format,
                                    const std::string& pcm, const std::string& out, const JobContext& ctx,
                                    const AudioTags& tags, int64_t fromFrame) {
  if (ctx.StopRequested()) return ItemOutcome::Failed(kStopped);
  item.sampleRate = synthesis.sampleRate;
  item.channels = synthesis.channels;
  item.bitsPerSample = 16;
  item.totalSamples = synthesis.frames;
  item.decoded = true;
  std::string converted;
  const std::string unconverted = AtOutputRate(item, format, pcm, ctx, &converted);
  if (!unconverted.empty()) {
    RemoveFileQuietly(converted);
    return ItemOutcome::Failed(ctx.StopRequested() ? kStopped : unconverted);
  }
  SpeechEncoding speech;
  speech.bitrateKbps = ctx.settings().speechFiles.bitrateKbps;
  speech.tags = tags;
  const AudioStatus written =
      EncodeListOutput(converter_, item, format, converted.empty() ? pcm : converted, "", out, kQuality, {}, speech);
  RemoveFileQuietly(converted);
  // A failure after a stop request is reported as the stop, not as a fault in writing the audio.
  if (!written && ctx.StopRequested()) return ItemOutcome::Failed(kStopped);
  if (!written) return ItemOutcome::Failed("the audio file could not be written: " + written.reason());
  ItemOutcome done;
  done.ok = true;
  done.outputPath = out;
  if (item.previewItem || ctx.settings().speechFiles.subtitles == SpeechSubtitles::kNone) return done;
  CompanionOutput subtitles;
  const std::string why =
      WriteSubtitlePart(synthesis, item, out, fromFrame, fromFrame + synthesis.frames, ctx, &subtitles);
  if (!why.empty()) return ItemOutcome::Failed(why);
  done.companions.push_back(std::move(subtitles));
  return done;
}

// Cuts, encodes and names the parts one by one, reusing a single work file for the PCM pieces. The
// first part goes into the item's own output and the others into newly created files listed as
// companions. One failed part fails the whole item.
ItemOutcome TextToSpeechJob::EncodeParts(const SpokenText& spoken, const Synthesis& whole,
                                         const std::vector<FrameRange>& parts, FormatCode format,
                                         const JobContext& ctx) {
  const FileItem& item = spoken.item;
  const std::string& out = item.outputPath;
  const std::string piecePcm = MakeUniquePath(WorkFileName(env_.workFolder, item.baseName, "_part.pcm"), true, 0600);
  if (piecePcm.empty()) return ItemOutcome::Failed(WorkFolderProblem(env_.workFolder));
  ItemOutcome done;
  done.ok = true;
  done.outputPath = out;
  auto fail = [&](const std::string& why, const std::string& target) {
    // The current target joins the companions only after its encoding succeeds, so it is discarded
    // separately. The item's own output was not created here and is left to the caller.
    DiscardCompanions(*env_.parts, done.companions);
    if (target != out) env_.parts->Discard(target);
    RemoveFileQuietly(piecePcm);
    return ItemOutcome::Failed(why);
  };
  const std::string extension = std::string(".") + ExtensionOfFormat(format);
  for (size_t i = 0; i < parts.size(); ++i) {
    char number[32];
    // Padded to two digits at least: part 1 gives "01", part 100 gives "100".
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    const std::string final = FolderOf(out) + item.baseName + "_" + number + extension;
    std::string why = "the output file could not be created in " + FolderOf(out);
    const std::string target = i == 0 ? out : env_.parts->Create(final, &why);
    if (target.empty()) return fail(why, target);
    // A frame is two bytes per channel, so 4 for stereo; a wrong size would cut at the wrong
    // place.
    why = CopyPcmFrames(item.pcmPath, piecePcm, parts[i].from, parts[i].to, 2 * whole.channels);
    if (!why.empty()) return fail("the speech could not be cut into parts: " + why, target);
    // The copy keeps all segments with their places in the whole speech, and only the length
    // becomes the part's. At 16 kHz a part from 960000 to 1920000 has 960000 frames, and a
    // sentence at 976000 gets a cue at 1 second.
    Synthesis piece = whole;
    piece.frames = parts[i].to - parts[i].from;
    AudioTags tags = SpeechTags(ctx.settings(), item.baseName, static_cast<int>(i + 1), static_cast<int>(parts.size()));
    // Must come before the next line replaces the title: without an album of its own, the common
    // title becomes the album that holds the parts together. A part without a heading is then
    // called by that title and its number, such as "Title 02".
    if (ctx.settings().speechFiles.album.empty()) tags.album = tags.title;
    tags.title = parts[i].heading.empty() ? tags.title + " " + number : parts[i].heading;
    ItemOutcome encoded = Encode(item, piece, format, piecePcm, target, ctx, tags, parts[i].from);
    if (!encoded.ok) return fail(encoded.error, target);
    if (i == 0) done.finalName = final;
    else done.companions.push_back(CompanionOutput{target, final, false});
    // Added after the part's audio to keep the pairs together: subtitles 1, audio 2, subtitles 2,
    // and so on, the first audio being the outcome's own output.
    for (CompanionOutput& c : encoded.companions) done.companions.push_back(std::move(c));
  }
  RemoveFileQuietly(piecePcm);
  return done;
}

}  // namespace vl
