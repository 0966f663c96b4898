// AudioConverter::EncodeMp3: raw PCM to constant-bitrate MP3 through LAME.
#include <lame/lame.h>

#include <memory>
#include <vector>

#include "audio/audio_converter.h"
#include "audio/audio_tags.h"
#include "audio/convert_pcm.h"
#include "audio/pcm_file.h"
#include "audio/progress_reporter.h"
#include "model/unique_path.h"
#include "support/files.h"

namespace vl {

namespace {


// Encodes 16-bit PCM to MP3, with an optional ID3 tag in front. EncodeMp3 mixes more than two
// channels down to a temporary stereo file, sets up LAME, the reader and the writer, and hands
// them to EncodeFrames. That writes the tag, the encoded blocks and the flushed remainder, then
// goes back to fill in the information frame. EncodeFrames returns a bare false on failure, so
// EncodeMp3 works out the reason from the state of the converter, writer and reader.
struct LameClose {
  void operator()(lame_global_flags* l) const { lame_close(l); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameClose>;

// Counted over all channels: mono reads 220500 frames at a time, stereo 110250.
constexpr size_t kBlockSamples = 220500;
constexpr size_t kMp3Buffer = 1126052;

// Deletes a temporary file when the step is over, however it ended.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() { RemoveFileQuietly(path_); }
  // A copy would delete the file when it went out of scope, while the original still needed it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

LamePtr MakeEncoder(int rate, int channels, int vbrMode, int bitrateKbps, int quality) {
  LamePtr lame(lame_init());
  if (!lame) return nullptr;
  lame_set_in_samplerate(lame.get(), rate);
  // Setting the output rate equal to the input rate keeps LAME from choosing a rate of its own and
  // resampling.
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_num_channels(lame.get(), channels < 2 ? 1 : 2);
  // With mode 0, which the output dispatcher passes, variable bit rate is off and the bit rate set
  // below applies throughout.
  lame_set_VBR(lame.get(), static_cast<vbr_mode>(vbrMode));
  lame_set_brate(lame.get(), bitrateKbps);
  lame_set_quality(lame.get(), quality);
  if (channels == 1) lame_set_mode(lame.get(), MONO);
  // The settings above take effect here, so they must all come first. On refusal the smart pointer
  // closes the handle, and the caller sees null.
  if (lame_init_params(lame.get()) < 0) return nullptr;
  return lame;
}

// Rewrites the first frame (just after the tag) with the completed
// information frame, so players know the exact length and the encoder's
// delay and padding.
bool CompleteInfoFrame(lame_global_flags* lame, int64_t at, PcmWriter* out, std::vector<unsigned char>* buf) {
  size_t size = lame_get_lametag_frame(lame, buf->data(), buf->size());
  if (size == 0 || size > buf->size()) return true;  // no information frame to complete
  return out->WriteAt(at, buf->data(), size);
}

// The order is fixed: tag, audio, flush, information frame. The last needs totals that are
// complete only after the flush, and its position is the tag's length, so a 23-byte tag puts it at
// offset 23 and no tag at 0.
bool EncodeFrames(const AudioConverter& converter, lame_global_flags* lame, int channels, int64_t inputBytes,
                  const std::string& tag, PcmReader* reader, PcmWriter* out, ProgressReporter* progress) {
  if (!tag.empty() && !out->Write(tag.data(), tag.size())) return false;
  std::vector<unsigned char> mp3(kMp3Buffer);
  for (size_t frames = reader->Read(); frames > 0; frames = reader->Read()) {
    if (converter.StopRequested()) return false;
    short* pcm = reinterpret_cast<short*>(const_cast<unsigned char*>(reader->data()));
    // Mono has a single plane, so the same pointer serves for left and right. Stereo samples
    // alternate in one buffer and need the interleaved call. Both take the count per channel.
    int n = channels == 1 ? lame_encode_buffer(lame, pcm, pcm, static_cast<int>(frames), mp3.data(), kMp3Buffer)
                          : lame_encode_buffer_interleaved(lame, pcm, static_cast<int>(frames), mp3.data(), kMp3Buffer);
    // Zero is a normal result: LAME may hold samples back until it has enough for a frame. Only a
    // negative value is an error.
    if (n < 0 || !out->Write(mp3.data(), static_cast<size_t>(n))) return false;
    progress->ReportShare(reader->consumed(), inputBytes);
  }
  if (reader->failed()) return false;
  // Brings out the samples still held inside LAME; without it the end of the recording would be
  // lost.
  int n = lame_encode_flush(lame, mp3.data(), kMp3Buffer);
  if (n < 0 || !out->Write(mp3.data(), static_cast<size_t>(n))) return false;
  return CompleteInfoFrame(lame, static_cast<int64_t>(tag.size()), out, &mp3);
}

}  // namespace

AudioStatus AudioConverter::EncodeMp3(FileItem item, const std::string& pcmIn, const std::string& out, int vbrMode,
                                      int bitrateKbps, int quality, bool reportProgress, const AudioTags* tags) const {
  if (item.sampleRate <= 0 || item.channels <= 0 || item.bitsPerSample != 16)
    return AudioStatus::Fail("the audio's rate, channels or sample size are not usable for Mp3");
  // Stays null for one or two channels. Otherwise it lives until the method returns, and the
  // reader, declared later, is destroyed before the file is deleted.
  std::unique_ptr<TempFile> stereo;
  std::string input = pcmIn;
  if (item.channels > 2) {
    stereo = std::make_unique<TempFile>(MakeUniquePath(pcmIn, true));
    if (stereo->path().empty()) {
      RemoveFileQuietly(out);
      return AudioStatus::Fail(IntermediateProblem(pcmIn));
    }
    AudioStatus mixed = ConvertPcm(pcmIn, item.sampleRate, item.channels, 1, stereo->path(), item.sampleRate, 2, 1);
    if (!mixed) {
      RemoveFileQuietly(out);
      return mixed;
    }
    input = stereo->path();
    // The item is a by-value copy, so this changes only the local description; the block size,
    // frame size and encoder set up below must match the mixed file.
    item.channels = 2;
  }
  // Progress runs over the caller's file even when a mixed-down copy is read.
  const int64_t total = RegularFileBytes(pcmIn);
  const int64_t inputBytes = RegularFileBytes(input);
  LamePtr lame = MakeEncoder(item.sampleRate, item.channels, vbrMode, bitrateKbps, quality);
  PcmReader reader(kBlockSamples / item.channels, static_cast<size_t>(item.channels) * 2);
  PcmWriter writer;
  AudioStatus refused;
  if (total <= 0 || inputBytes <= 0) refused = AudioStatus::Fail("there is no audio to encode");
  else if (!lame) refused = AudioStatus::Fail("the Mp3 encoder refused the audio's rate or bit rate");
  else if (!reader.Open(input)) refused = AudioStatus::Fail(reader.FailureReason());
  else if (!writer.Open(out)) refused = AudioStatus::Fail(writer.FailureReason());
  // A status tests true for success, so this branch is taken when one of the checks above recorded
  // a failure.
  if (!refused) {
    RemoveFileQuietly(out);
    return refused;
  }
  ProgressReporter progress(reportProgress ? progressSink() : nullptr, ProgressReporter::kEncode, item.workPath, total);
  const std::string tag = tags ? Id3v24Tag(*tags) : "";
  if (!EncodeFrames(*this, lame.get(), item.channels, inputBytes, tag, &reader, &writer, &progress)) {
    // A stop is tested first, so a cancelled job is reported as stopped whatever else went wrong.
    // What is left after the writer and reader checks is put down to the encoder.
    if (StopRequested()) return AudioStatus::Fail(kAudioStopped);
    if (!writer.ok()) return AudioStatus::Fail(writer.FailureReason());
    if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
    return AudioStatus::Fail("the Mp3 encoder failed");
  }
  // Catches input that is not empty yet too short for one sample frame, such as 3 bytes of stereo
  // where a frame takes 4. It passes the size check above but yields no sound.
  if (reader.consumed() < static_cast<int64_t>(item.channels) * 2) return AudioStatus::Fail("there is no audio to encode");
  if (!writer.Commit()) return AudioStatus::Fail(writer.FailureReason());
  return AudioStatus();
}

}  // namespace vl
