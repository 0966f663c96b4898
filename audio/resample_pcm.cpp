#include "audio/resample_pcm.h"

#include <soxr.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/pcm_file.h"
#include "support/usable_cpus.h"

namespace vl {

namespace {

struct SoxrDelete {
  void operator()(soxr* s) const { soxr_delete(s); }
};
using SoxrPtr = std::unique_ptr<soxr, SoxrDelete>;

constexpr size_t kBlockSamples = 1048576;
constexpr int kMaxChannels = 64;
// Far above any real recording; a header claiming more is not believed.
constexpr int kMaxRate = 1000000;
constexpr size_t kOutChunk = 65536;

SoxrPtr MakeMonoResampler(int inRate, int outRate) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t err = nullptr;
  soxr_t s = soxr_create(inRate, outRate, 1, &err, &io, &q, nullptr);
  if (err != nullptr) {
    soxr_delete(s);
    return nullptr;
  }
  return SoxrPtr(s);
}

// One channel's resampler with its input and output planes. Channels are
// filtered independently, so each runs on its own resampler and the
// channels of a block can be worked on side by side.
struct Lane {
  SoxrPtr soxr;
  std::vector<int16_t> in;
  std::vector<int16_t> out;
  bool ok = true;

  // Resamples `in` (or drains when `drain`) and appends everything produced
  // to `out`. Every round consumes input or produces output; a round doing
  // neither ends it.
  void Run(bool drain) {
    out.clear();
    size_t offset = 0;
    for (;;) {
      size_t used = 0, made = 0;
      out.resize(out.size() + kOutChunk);
      int16_t* dst = out.data() + out.size() - kOutChunk;
      soxr_error_t err =
          drain ? soxr_process(soxr.get(), nullptr, 0, nullptr, dst, kOutChunk, &made)
                : soxr_process(soxr.get(), in.data() + offset, in.size() - offset, &used, dst, kOutChunk, &made);
      out.resize(out.size() - kOutChunk + made);
      if (err != nullptr) {
        ok = false;
        return;
      }
      offset += used;
      bool inputDone = drain || offset >= in.size();
      if (inputDone && made < kOutChunk) return;
      if (used == 0 && made == 0) return;
    }
  }
};

class MultiResampler {
 public:
  bool Init(int inRate, int outRate, int channels) {
    lanes_.resize(static_cast<size_t>(channels));
    for (auto& lane : lanes_) {
      lane.soxr = MakeMonoResampler(inRate, outRate);
      if (!lane.soxr) return false;
    }
    workers_ = std::min<size_t>(lanes_.size(), UsableCpuCount());
    return true;
  }

  // Takes a block of interleaved frames apart into the lanes.
  void Load(const int16_t* frames, size_t count) {
    const size_t ch = lanes_.size();
    for (size_t c = 0; c < ch; ++c) {
      auto& in = lanes_[c].in;
      in.resize(count);
      for (size_t i = 0; i < count; ++i) in[i] = frames[i * ch + c];
    }
  }

  // Starts resampling the loaded block (or draining) on worker threads, so
  // the caller can read the next block meanwhile. Groups that get no thread
  // run in Finish().
  void Start(bool drain) {
    drain_ = drain;
    started_ = 0;
    for (size_t w = 0; w < workers_; ++w) {
      try {
        threads_.emplace_back([this, w] { RunGroup(w); });
        ++started_;
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  // Waits for the lanes and writes the interleaved result.
  bool Finish(PcmWriter* writer) {
    for (auto& t : threads_) t.join();
    threads_.clear();
    for (size_t w = started_; w < workers_; ++w) RunGroup(w);
    const size_t ch = lanes_.size();
    size_t made = lanes_[0].out.size();
    for (const auto& lane : lanes_) {
      if (!lane.ok || lane.out.size() != made) return false;
    }
    interleaved_.resize(made * ch);
    for (size_t c = 0; c < ch; ++c) {
      const auto& out = lanes_[c].out;
      for (size_t i = 0; i < made; ++i) interleaved_[i * ch + c] = out[i];
    }
    return writer->Write(interleaved_.data(), interleaved_.size() * sizeof(int16_t));
  }

  ~MultiResampler() {
    for (auto& t : threads_) t.join();
  }

 private:
  void RunGroup(size_t first) {
    for (size_t c = first; c < lanes_.size(); c += workers_) lanes_[c].Run(drain_);
  }

  std::vector<Lane> lanes_;
  size_t workers_ = 1;
  size_t started_ = 0;
  bool drain_ = false;
  std::vector<std::thread> threads_;
  std::vector<int16_t> interleaved_;
};

bool CopyFrames(PcmReader* reader, PcmWriter* writer, size_t frameBytes) {
  for (size_t frames = reader->Read(); frames > 0; frames = reader->Read()) {
    if (!writer->Write(reader->data(), frames * frameBytes)) return false;
  }
  return !reader->failed();
}

}  // namespace

AudioStatus ResamplePcm(const std::string& in, const std::string& out, int inRate, int outRate, int channels) {
  if (inRate <= 0 || outRate <= 0 || inRate > kMaxRate || outRate > kMaxRate || channels <= 0 ||
      channels > kMaxChannels) {
    return AudioStatus::Fail("the audio's rate or channels are out of range");
  }
  const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
  const size_t blockFrames = kBlockSamples / channels;
  PcmReader reader(blockFrames, frameBytes);
  if (!reader.Open(in)) return AudioStatus::Fail(reader.FailureReason());
  PcmWriter writer;
  if (!writer.Open(out)) return AudioStatus::Fail(writer.FailureReason());
  auto failure = [&] {
    if (!writer.ok()) return AudioStatus::Fail(writer.FailureReason());
    if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
    return AudioStatus::Fail("the audio could not be resampled");
  };
  auto finish = [&] {
    if (writer.written() == 0) return AudioStatus::Fail("the audio holds no whole sample");
    return writer.Commit() ? AudioStatus() : AudioStatus::Fail(writer.FailureReason());
  };
  if (inRate == outRate) return CopyFrames(&reader, &writer, frameBytes) ? finish() : failure();
  MultiResampler resampler;
  if (!resampler.Init(inRate, outRate, channels)) return AudioStatus::Fail("the resampler could not be set up");
  size_t frames = reader.Read();
  while (frames > 0) {
    resampler.Load(reinterpret_cast<const int16_t*>(reader.data()), frames);
    resampler.Start(false);
    frames = reader.Read();  // the next block is read while this one is filtered
    if (!resampler.Finish(&writer)) return failure();
  }
  if (reader.failed()) return failure();
  resampler.Start(true);
  if (!resampler.Finish(&writer)) return failure();
  return finish();
}

}  // namespace vl
