/*
 * Runs one LAME encoder per call over the samples in blocks of 8192, appending the bytes of each
 * block to the string and then the flushed tail. The smart pointer closes the encoder on success
 * and failure alike.
 */
#include "engine/local/mp3_encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

namespace vl {
namespace {

struct LameCloser {
  void operator()(lame_global_flags* gf) const { lame_close(gf); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

LamePtr OpenEncoder(int rate, int kbps) {
  LamePtr gf(lame_init());
  if (!gf) return nullptr;
  lame_set_in_samplerate(gf.get(), rate);
  lame_set_out_samplerate(gf.get(), rate);
  lame_set_num_channels(gf.get(), 1);
  lame_set_mode(gf.get(), MONO);
  lame_set_brate(gf.get(), kbps);
  lame_set_VBR(gf.get(), vbr_off);
  lame_set_quality(gf.get(), 5);
  // The tag frame describes a finished stream and has to be rewritten at its start; without it the
  // output is simply appended to.
  lame_set_bWriteVbrTag(gf.get(), 0);
  if (lame_init_params(gf.get()) < 0) return nullptr;
  return gf;
}

}  // namespace

bool EncodeMp3Mono(const std::vector<int16_t>& samples, int rate, int kbps, std::string* mp3) {
  LamePtr gf = OpenEncoder(rate, kbps);
  if (!gf) return false;
  mp3->clear();
  // LAME's documented worst case for one call: 1.25 * samples + 7200.
  constexpr int kBlock = 8192;
  // A full block needs 10240 + 7200 = 17440 bytes, which also covers the flush.
  std::vector<unsigned char> buffer(kBlock * 5 / 4 + 7200);
  for (size_t pos = 0; pos < samples.size(); pos += kBlock) {
    int n = static_cast<int>(std::min<size_t>(kBlock, samples.size() - pos));
    // For mono input LAME reads only the left buffer.
    short* pcm = const_cast<short*>(samples.data() + pos);
    int bytes = lame_encode_buffer(gf.get(), pcm, pcm, n, buffer.data(),
                                   static_cast<int>(buffer.size()));
    // Zero bytes is no error: LAME holds samples back until a frame is complete.
    if (bytes < 0) return false;
    mp3->append(reinterpret_cast<const char*>(buffer.data()), bytes);
  }
  int bytes = lame_encode_flush(gf.get(), buffer.data(), static_cast<int>(buffer.size()));
  if (bytes < 0) return false;
  mp3->append(reinterpret_cast<const char*>(buffer.data()), bytes);
  return true;
}

}  // namespace vl
