/*
 * Routes a finished job to the code that produces its output. EncodeListOutput copies text and
 * timed formats, passes Word formats to the supplied document writer and sends the rest to
 * EncodeAudio, which picks the MP3, WAV or AMR encoder. EncodeTypedTextOutput goes straight to
 * EncodeAudio with a blank item and no speech choices.
 */
#include "audio/output_dispatch.h"

#include <algorithm>
#include <vector>

#include "audio/pcm_file.h"
#include "support/paths.h"
#include "support/files.h"

namespace vl {

namespace {

constexpr int kWavPcm16 = 2;  // libsndfile's SF_FORMAT_PCM_16
constexpr int kMp3Quality = 5;

// (quality + 1) x 64, kept inside int for any quality value.
int BitrateKbps(int quality) {
  // Widened before the addition, so the largest int cannot overflow. Quality 1 gives 128; quality
  // -1 gives 0, which is raised to 8.
  int64_t kbps = (static_cast<int64_t>(quality) + 1) * 64;
  return static_cast<int>(std::clamp<int64_t>(kbps, 8, 1 << 20));
}

AudioStatus EncodeAudio(const AudioConverter& converter, const FileItem& item, FormatCode format,
                        const std::string& pcmIn, const std::string& out, int quality, const SpeechEncoding& speech) {
  const AudioTags* tags = speech.tags.empty() ? nullptr : &speech.tags;
  // An explicit bit rate wins over the quality, but it reaches only the MP3 encoder.
  const int kbps = speech.bitrateKbps > 0 ? speech.bitrateKbps : BitrateKbps(quality);
  switch (format) {
    case FormatCode::kMp3: return converter.EncodeMp3(item, pcmIn, out, 0, kbps, kMp3Quality, true, tags);
    case FormatCode::kWav: return converter.EncodeWav(item, pcmIn, out, kWavPcm16, true, tags);
    default:
      // AMR takes its rate from the quality alone. Quality 0 already gives 64 kbit/s, far above
      // the codec's range, so NearestAmrMode settles on MR122 for it and for higher values.
      return converter.EncodeAmr(item, pcmIn, out, BitrateKbps(quality), true);
  }
}

}  // namespace

AudioStatus CopyTextFile(const std::string& from, const std::string& to) {
  // Units of one byte make the count returned by Read a byte count, which Write can take as it is;
  // a block is 64 KiB.
  PcmReader reader(1 << 16, 1);
  PcmWriter writer;
  if (!reader.Open(from)) return AudioStatus::Fail(reader.FailureReason());
  if (!writer.Open(to)) {
    RemoveFileQuietly(to);
    return AudioStatus::Fail(writer.FailureReason());
  }
  for (size_t n = reader.Read(); n > 0; n = reader.Read()) {
    if (!writer.Write(reader.data(), n)) return AudioStatus::Fail(writer.FailureReason());
  }
  if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
  if (!writer.Commit()) return AudioStatus::Fail(writer.FailureReason());
  return AudioStatus();
}

AudioStatus EncodeTypedTextOutput(const AudioConverter& converter, FormatCode format, const std::string& pcmIn,
                                  const std::string& out, int quality) {
  FileItem item = BlankItem();
  if (format != FormatCode::kMp3 && format != FormatCode::kWav) item.decodedPcmPath = pcmIn;
  return EncodeAudio(converter, item, format, pcmIn, out, quality, {});
}

AudioStatus EncodeListOutput(const AudioConverter& converter, const FileItem& item, FormatCode format,
                             const std::string& pcmIn, const std::string& textIn, const std::string& out, int quality,
                             const DocumentWriter& writeDocument, const SpeechEncoding& speech) {
  // Must come first: EncodeAudio treats unknown formats as AMR, so a negative code would otherwise
  // produce an AMR file.
  if (CodeValue(format) < 0) return AudioStatus::Fail("no output format was chosen");
  if (format == FormatCode::kTxt || IsTimedFormat(format))
    return CopyTextFile(textIn, out);
  if (format == FormatCode::kDoc || format == FormatCode::kDocx) {
    // The writer is tested before the call because calling an empty std::function throws.
    if (!writeDocument || !writeDocument(textIn, out))
      return AudioStatus::Fail("the Word document could not be written");
    return AudioStatus();
  }
  return EncodeAudio(converter, item, format, pcmIn, out, quality, speech);
}

}  // namespace vl
