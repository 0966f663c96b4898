#pragma once
// The audio operations that report progress: decoding a recording or a
// synthesised segment to raw PCM, and the three output encoders.
//
// Raw PCM files hold signed 16-bit little-endian samples, channels
// interleaved, no header; the rate and channel count travel in the FileItem.
// Every operation works file to file through fixed buffers, checks every
// read and write, and deletes its output when it fails; failures come back
// as a cleared `decoded` flag or a failed AudioStatus carrying the reason
// (a full disk names the disk's folder), never as an empty file reported
// as done.
#include <atomic>
#include <functional>
#include <string>

#include "audio/audio_status.h"
#include "model/file_item.h"
#include "model/progress_handler.h"

namespace vl {

struct AudioTags;

// The reason of a step ended by a stop request.
constexpr const char kAudioStopped[] = "stopped";

class AudioConverter {
 public:
  // The sink may be null; it must outlive every running operation.
  void SetProgressSink(IProgressHandler* sink) { sink_.store(sink); }
  IProgressHandler* progressSink() const { return sink_.load(); }
  // A stop request checked once per block by the decoder and the encoders,
  // which then fail with the reason kAudioStopped and leave no output.
  // Null (the default) never stops; the check must outlive every running
  // operation.
  void SetStopCheck(const std::function<bool()>* check) { stop_.store(check); }
  bool StopRequested() const {
    const std::function<bool()>* check = stop_.load();
    return check != nullptr && *check && (*check)();
  }

  // Decodes the best audio stream of a local mp3/wav/amr file into raw PCM
  // at its own rate and channel count. The result is a blank item with
  // sampleRate, channels, bitsPerSample (16) and totalSamples (frames
  // written) filled in and `decoded` set when at least one frame was
  // written; on failure it is the blank item and no output file is left.
  // Progress counts source bytes read against the source's size. *status,
  // when given, receives why the decode failed.
  FileItem DecodeToPcm(const std::string& source, const std::string& pcmOut, bool reportProgress,
                       AudioStatus* status = nullptr) const;

  // Constant-bitrate MP3 at the item's rate; more than two channels are
  // mixed down to two first. The bitrate goes to LAME as given, which picks
  // the nearest bitrate its tables allow at that rate. Tags, when given,
  // go first as an ID3v2.4 tag.
  AudioStatus EncodeMp3(FileItem item, const std::string& pcmIn, const std::string& out, int vbrMode, int bitrateKbps,
                 int quality, bool reportProgress, const AudioTags* tags = nullptr) const;
  // RIFF WAVE with the given libsndfile subtype (2 = 16-bit PCM). An empty
  // input makes no file. Tags, when given, go into a LIST/INFO chunk.
  AudioStatus EncodeWav(FileItem item, const std::string& pcmIn, const std::string& out, int subtype,
                 bool reportProgress, const AudioTags* tags = nullptr) const;
  // AMR-NB, 8000 Hz mono, in the single-channel "#!AMR\n" file format. The
  // AMR-NB mode is the one nearest to bitrateKbps.
  AudioStatus EncodeAmr(FileItem item, const std::string& pcmIn, const std::string& out, int bitrateKbps,
                 bool reportProgress) const;

 private:
  std::atomic<IProgressHandler*> sink_{nullptr};
  std::atomic<const std::function<bool()>*> stop_{nullptr};
};

}  // namespace vl
