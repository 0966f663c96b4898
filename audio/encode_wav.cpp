// AudioConverter::EncodeWav: raw PCM to RIFF WAVE through libsndfile.
#include <sndfile.h>

#include <cerrno>
#include <memory>

#include "audio/audio_converter.h"
#include "audio/audio_tags.h"
#include "audio/pcm_file.h"
#include "audio/progress_reporter.h"
#include "support/file_error.h"
#include "support/files.h"

namespace vl {

namespace {

// Writes 16-bit PCM into a WAV file through libsndfile, with optional text tags. EncodeWav reads
// the first block before it creates the output, then sets the tags, writes block after block and
// closes the file explicitly to learn whether the header was completed. OutputGuard covers the
// whole method and deletes the output on each return that comes before Keep. WriteFailure depends
// on errno, so it is cleared ahead of the libsndfile calls whose failure it explains.
struct SndfileClose {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileClose>;

constexpr size_t kBlockSamples = 1048576;

SndfilePtr OpenWav(const std::string& path, int rate, int channels, int subtype) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (subtype & SF_FORMAT_SUBMASK);
  // An unsupported mix of rate, channels and subtype is turned away before sf_open can create a
  // file. errno is then still 0, so the caller's general message is used.
  if (!sf_format_check(&info)) return nullptr;
  return SndfilePtr(sf_open(path.c_str(), SFM_WRITE, &info));
}

// Deletes the output unless the encode went through to a clean close.
class OutputGuard {
 public:
  explicit OutputGuard(std::string path) : path_(std::move(path)) {}
  ~OutputGuard() {
    if (!kept_) RemoveFileQuietly(path_);
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// libsndfile reports failed writes by count only; the errno of the write
// underneath still says why.
AudioStatus WriteFailure(const std::string& out, const char* otherwise) {
  // Saved before the message is built, since the calls that build it could change errno.
  const int err = errno;
  return AudioStatus::Fail(err != 0 ? DescribeFileError(err, out, FileAction::kWrite) : otherwise);
}

// The INFO texts: title INAM, artist IART, album IPRD, track ITRK.
bool PutTags(SNDFILE* wav, const AudioTags& tags) {
  const struct {
    int id;
    std::string text;
  } fields[] = {{SF_STR_TITLE, tags.title},
                {SF_STR_ARTIST, tags.artist},
                {SF_STR_ALBUM, tags.album},
                {SF_STR_TRACKNUMBER, tags.TrackText()}};
  for (const auto& f : fields)
    if (!f.text.empty() && sf_set_string(wav, f.id, f.text.c_str()) != 0) return false;
  return true;
}

}  // namespace

AudioStatus AudioConverter::EncodeWav(FileItem item, const std::string& pcmIn, const std::string& out, int subtype,
                                      bool reportProgress, const AudioTags* tags) const {
  // Declared first and so destroyed last: on an early return the WAV handle is closed before the
  // file is deleted. The guard also acts when a check fails before the output is opened, so a file
  // already at that path is removed.
  OutputGuard guard(out);
  if (item.sampleRate <= 0 || item.channels <= 0 || item.bitsPerSample != 16)
    return AudioStatus::Fail("the audio's rate, channels or sample size are not usable for Wav");
  const int64_t total = RegularFileBytes(pcmIn);
  // The block is shared among the channels: stereo reads 524288 frames of 4 bytes, 2 MiB in all.
  PcmReader reader(kBlockSamples / item.channels, static_cast<size_t>(item.channels) * 2);
  if (!reader.Open(pcmIn)) return AudioStatus::Fail(reader.FailureReason());
  size_t frames = total > 0 ? reader.Read() : 0;
  if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
  if (frames == 0) return AudioStatus::Fail("there is no audio to encode");  // no file at all
  errno = 0;
  SndfilePtr wav = OpenWav(out, item.sampleRate, item.channels, subtype);
  if (!wav) return WriteFailure(out, "the Wav file could not be created");
  if (tags && !PutTags(wav.get(), *tags)) return AudioStatus::Fail("the Wav file's tags were refused");
  bool quiet = !reportProgress || item.previewItem;
  ProgressReporter progress(quiet ? nullptr : progressSink(), ProgressReporter::kEncode, item.workPath, total);
  // Starts with the block already read above, so the first read is not repeated here.
  for (; frames > 0; frames = reader.Read()) {
    if (StopRequested()) return AudioStatus::Fail(kAudioStopped);
    // sf_write_short counts single samples, not frames: 524288 stereo frames are 1048576 samples.
    // A smaller return value is a failed write.
    const sf_count_t samples = static_cast<sf_count_t>(frames) * item.channels;
    const short* pcm = reinterpret_cast<const short*>(reader.data());
    errno = 0;
    if (sf_write_short(wav.get(), pcm, samples) != samples) return WriteFailure(out, "the Wav file could not be written");
    progress.ReportAlways(reader.consumed());
  }
  if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
  // The header's sizes are written at close; a failed close is a failed file.
  errno = 0;
  // release gives up ownership first, so the deleter cannot close the handle a second time.
  if (sf_close(wav.release()) != 0) return WriteFailure(out, "the Wav file could not be completed");
  guard.Keep();
  return AudioStatus();
}

}  // namespace vl
