#include "audio/resample_pcm.h"

#include <soxr.h>

#include <memory>
#include <vector>

#include "audio/pcm_file.h"

namespace vl {

namespace {

struct SoxrDelete {
  void operator()(soxr* s) const { soxr_delete(s); }
};
using SoxrPtr = std::unique_ptr<soxr, SoxrDelete>;

constexpr size_t kBlockSamples = 1048576;
constexpr int kMaxChannels = 64;

SoxrPtr MakeResampler(int inRate, int outRate, int channels) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t err = nullptr;
  soxr_t s = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io, &q, nullptr);
  if (err != nullptr) {
    soxr_delete(s);
    return nullptr;
  }
  return SoxrPtr(s);
}

bool CopyFrames(PcmReader* reader, PcmWriter* writer, size_t frameBytes) {
  for (size_t frames = reader->Read(); frames > 0; frames = reader->Read()) {
    if (!writer->Write(reader->data(), frames * frameBytes)) return false;
  }
  return !reader->failed();
}

// Feeds `frames` input frames (nullptr drains) and writes all the output.
bool Push(soxr_t s, const int16_t* in, size_t frames, std::vector<int16_t>* outBuf, size_t outFrames,
          int channels, PcmWriter* writer) {
  size_t offset = 0;
  // Every round either consumes input or produces output; a round doing
  // neither ends the loop.
  for (;;) {
    size_t used = 0, made = 0;
    const int16_t* from = in == nullptr ? nullptr : in + offset * channels;
    soxr_error_t err = soxr_process(s, from, in == nullptr ? 0 : frames - offset, &used, outBuf->data(),
                                    outFrames, &made);
    if (err != nullptr) return false;
    if (!writer->Write(outBuf->data(), made * channels * sizeof(int16_t))) return false;
    offset += used;
    bool inputDone = in == nullptr || offset >= frames;
    if (inputDone && made < outFrames) return true;
    if (used == 0 && made == 0) return true;
  }
}

}  // namespace

bool ResamplePcm(const std::string& in, const std::string& out, int inRate, int outRate, int channels) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0 || channels > kMaxChannels) return false;
  const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
  const size_t blockFrames = kBlockSamples / channels;
  PcmReader reader(blockFrames, frameBytes);
  if (!reader.Open(in)) return false;
  PcmWriter writer;
  if (!writer.Open(out)) return false;
  if (inRate == outRate) {
    return CopyFrames(&reader, &writer, frameBytes) && writer.written() > 0 && writer.Commit();
  }

  SoxrPtr s = MakeResampler(inRate, outRate, channels);
  if (!s) return false;
  std::vector<int16_t> outBuf(blockFrames * channels);
  for (size_t frames = reader.Read(); frames > 0; frames = reader.Read()) {
    const int16_t* block = reinterpret_cast<const int16_t*>(reader.data());
    if (!Push(s.get(), block, frames, &outBuf, blockFrames, channels, &writer)) return false;
  }
  if (reader.failed()) return false;
  if (!Push(s.get(), nullptr, 0, &outBuf, blockFrames, channels, &writer)) return false;
  return writer.written() > 0 && writer.Commit();
}

}  // namespace vl
