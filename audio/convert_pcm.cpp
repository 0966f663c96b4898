/*
 * Streams a PCM file block by block through one libswresample converter into a new file.
 * ConvertPcm checks the arguments, sets up the converter, then loops: the reader fills a block,
 * and Conversion converts it and passes the result to the writer. The converter keeps samples back
 * between blocks when the rate changes, so it is drained after the last block, and only then is
 * the output judged and committed.
 */
#include "audio/convert_pcm.h"

#include <algorithm>
#include <vector>

#include "audio/av_handles.h"
#include "audio/pcm_file.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace vl {

namespace {

constexpr int kMaxChannels = 64;
constexpr int kBlockSeconds = 10;
// Ten seconds of many channels of doubles at a high rate would be gigabytes;
// blocks stay below this whatever the shape.
constexpr size_t kMaxBlockBytes = 16 << 20;

bool ValidFormat(int f) { return f > AV_SAMPLE_FMT_NONE && f < AV_SAMPLE_FMT_NB; }

bool ValidArgs(int rate, int channels, int format) {
  return rate > 0 && rate <= 1000000 && channels > 0 && channels <= kMaxChannels && ValidFormat(format);
}

// Borrows the converter and the writer, which must both outlive it; the output buffer is kept from
// block to block.
class Conversion {
 public:
  Conversion(SwrContext* swr, PcmWriter* out, size_t outFrameBytes)
      : swr_(swr), out_(out), outFrameBytes_(outFrameBytes) {}

  bool Run(const uint8_t* in, int frames) {
    // An upper bound that counts samples still held in the converter. The extra frame added below
    // keeps the buffer from being empty when the bound is 0.
    int cap = swr_get_out_samples(swr_, frames);
    if (cap < 0) return false;
    buf_.resize(static_cast<size_t>(cap + 1) * outFrameBytes_);
    uint8_t* planes[1] = {buf_.data()};
    const uint8_t* inPlanes[1] = {in};
    // Null input with 0 frames tells swr_convert to flush, which is how Drain uses this method.
    int got = swr_convert(swr_, planes, cap + 1, in == nullptr ? nullptr : inPlanes, frames);
    if (got < 0) return false;
    lastGot_ = got;
    return out_->Write(buf_.data(), static_cast<size_t>(got) * outFrameBytes_);
  }

  // Flushes until a round yields nothing; the round limit keeps the loop finite.
  bool Drain() {
    for (int round = 0; round < 64; ++round) {
      if (!Run(nullptr, 0)) return false;
      if (lastGot_ == 0) return true;
    }
    return true;
  }

 private:
  SwrContext* swr_;
  PcmWriter* out_;
  size_t outFrameBytes_;
  std::vector<uint8_t> buf_;
  int lastGot_ = 0;
};

// A failed step: the writer's reason when a write failed, else the
// converter's.
AudioStatus Failure(const PcmWriter& writer) {
  return AudioStatus::Fail(writer.ok() ? "the audio could not be converted" : writer.FailureReason());
}

}  // namespace

AudioStatus ConvertPcm(const std::string& in, int inRate, int inChannels, int inFormat, const std::string& out,
                       int outRate, int outChannels, int outFormat) {
  if (!ValidArgs(inRate, inChannels, inFormat) || !ValidArgs(outRate, outChannels, outFormat))
    return AudioStatus::Fail("the audio's rate, channels or sample format are out of range");
  AVSampleFormat inFmt = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(inFormat));
  AVSampleFormat outFmt = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(outFormat));
  const size_t inFrameBytes = static_cast<size_t>(av_get_bytes_per_sample(inFmt)) * inChannels;
  const size_t outFrameBytes = static_cast<size_t>(av_get_bytes_per_sample(outFmt)) * outChannels;

  ChannelLayout inLayout, outLayout;
  DefaultLayout(inChannels, &inLayout);
  DefaultLayout(outChannels, &outLayout);
  SwrPtr swr = MakeConverter(inLayout.get(), inFmt, inRate, outLayout.get(), outFmt, outRate);
  if (!swr) return AudioStatus::Fail("the audio converter could not be set up");

  // 48000 Hz 16-bit stereo gives min(480000, 4194304) = 480000 frames, the full ten seconds. 64
  // channels of doubles take 512 bytes a frame, so the size limit holds a block to 32768 frames.
  // The count stays at or below 10000000, so it fits the int that Run takes.
  const size_t blockFrames = std::min(static_cast<size_t>(inRate) * kBlockSeconds, kMaxBlockBytes / inFrameBytes);
  PcmReader reader(blockFrames, inFrameBytes);
  // The input is opened first, so an unreadable one fails before the output is touched.
  if (!reader.Open(in)) return AudioStatus::Fail(reader.FailureReason());
  PcmWriter writer;
  if (!writer.Open(out)) return AudioStatus::Fail(writer.FailureReason());
  Conversion conv(swr.get(), &writer, outFrameBytes);
  for (size_t frames = reader.Read(); frames > 0; frames = reader.Read()) {
    if (!conv.Run(reader.data(), static_cast<int>(frames))) return Failure(writer);
  }
  // Read gives 0 both at the end and on an error; without this check a read error would pass for a
  // shorter file.
  if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
  if (!conv.Drain()) return Failure(writer);
  // Checked only after the drain, since a very short input may sit wholly in the converter until
  // then.
  if (writer.written() == 0) return AudioStatus::Fail("the audio holds no whole sample");
  if (!writer.Commit()) return AudioStatus::Fail(writer.FailureReason());
  return AudioStatus();
}

}  // namespace vl
