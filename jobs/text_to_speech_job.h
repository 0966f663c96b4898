#pragma once
// Text to speech: a text cut into segments, each segment synthesised by the
// speech service, its MP3 decoded and appended to one PCM file, the PCM
// encoded into the chosen format. Synthesis reports 0-50 percent of the
// row, encoding 50-100.
#include <string>
#include <vector>

#include "audio/audio_converter.h"
#include "audio/audio_tags.h"
#include "cloud/segment_synthesizer.h"
#include "jobs/command_jobs.h"
#include "model/file_item.h"
#include "jobs/job_environment.h"
#include "jobs/speech_parts.h"
#include "jobs/spoken_segments.h"

namespace vl {

class PcmWriter;
class SegmentReader;
class SpeechSpaceCheck;

// Why an item that a stop ended has no output.
constexpr char kTextToSpeechStopped[] = "stopped before the file was finished";

// The tags of an output called `name`: the settings' title, else the name;
// their artist and album; the track when it is one of several.
AudioTags SpeechTags(const ConversionSettings& s, const std::string& name, int track, int trackTotal);

// The first `limit` characters of UTF-8 text (a character starts at every
// byte that is not a continuation byte).
std::string PreviewCut(const std::string& utf8, size_t limit = 25);

class TextToSpeechJob {
 public:
  TextToSpeechJob(const JobEnvironment& env, const AudioConverter& converter, IProgressHandler& progress);

  // A list item's synthesised PCM, described and ready to encode.
  struct SpokenText {
    FileItem item;      // pcmPath holds the PCM; rate, channels, frames set
    std::string error;  // why there is none
    std::vector<SpokenSegment> segments;  // where each segment lies in the PCM
    int track = 0;       // its place in a batch (tags), 0 for none
    int trackTotal = 0;
    bool ok() const { return error.empty(); }
  };

  // The list item into its reserved output (item.outputPath): Speak, then
  // EncodeSpoken. The caller deletes the output of a failed item.
  ItemOutcome Convert(FileItem item, FormatCode outputKind, const JobContext& ctx);
  // Synthesis, progress 0-50 percent.
  SpokenText Speak(FileItem item, const JobContext& ctx);
  // Encoding, progress 50-100 percent; removes the PCM. Safe to run on
  // another thread while the next item is spoken.
  ItemOutcome EncodeSpoken(const SpokenText& spoken, FormatCode outputKind, const JobContext& ctx);
  // The first 25 characters of the row's text as a WAV file in the
  // temporary folder, stored as the row's previewPath.
  ItemOutcome Preview(int row, const JobContext& ctx);
  // The typed text (settings.textSourceFile) into textOutput's folder, or
  // with settings.preview into a WAV file in the temporary folder.
  ItemOutcome ConvertTyped(const JobContext& ctx);

 private:
  struct Synthesis {
    bool ok = false;
    std::string error;
    int sampleRate = 16000;
    int channels = 1;
    int64_t frames = 0;
    std::vector<SpokenSegment> segments;
  };
  // space, when given, is checked before each segment against the rate
  // measured so far.
  Synthesis SynthesizeToPcm(SegmentReader& reader, const std::string& stem, const std::string& pcmPath,
                            const std::string& progressPath, int64_t progressTotal, bool preview,
                            const JobContext& ctx, const SpeechSpaceCheck* space = nullptr);
  // Decodes one segment's MP3 and appends its PCM (in the first segment's
  // rate and channels); "" or the reason it failed.
  std::string AppendSegment(const std::string& mp3, const std::string& name, bool first, SpokenSegment spoken,
                            PcmWriter& pcm, Synthesis& result);
  // The audio at the asked rate, tagged; then, when asked, the subtitles
  // as a part file beside it (a companion of the outcome).
  // The synthesis's frames start at fromFrame of its segments' timeline (a
  // part of a longer text).
  ItemOutcome Encode(FileItem item, const Synthesis& synthesis, FormatCode format, const std::string& pcm,
                     const std::string& out, const JobContext& ctx, const AudioTags& tags = {},
                     int64_t fromFrame = 0);
  // A spoken text cut into parts (name_01, name_02, ...): the first into
  // out, the others into part files of their own, each with its tags and
  // subtitles, all companions of the outcome.
  ItemOutcome EncodeParts(const SpokenText& spoken, const Synthesis& whole, const std::vector<FrameRange>& parts,
                          FormatCode format, const JobContext& ctx);
  // The PCM at the output's rate: pcm itself, or a converted copy in
  // *converted (the caller removes it). "" or why.
  std::string AtOutputRate(FileItem& item, FormatCode format, const std::string& pcm, const JobContext& ctx,
                           std::string* converted);
  // The subtitles of [fromFrame, toFrame) as a part file beside out.
  std::string WriteSubtitlePart(const Synthesis& synthesis, const FileItem& item, const std::string& out,
                                int64_t fromFrame, int64_t toFrame, const JobContext& ctx, CompanionOutput* part);

  const JobEnvironment& env_;
  const AudioConverter& converter_;
  IProgressHandler& progress_;
};

}  // namespace vl
