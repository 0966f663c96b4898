/*
 * Loads a recording through libsndfile, checking its format before any sample is read; the
 * unique_ptr closes the file on early returns too.
 */
#include "tests/common/wav_16k.h"

#include <sndfile.h>

#include <memory>

namespace vltest {

namespace {

struct SndfileClose {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

std::vector<float> ReadWav16k(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileClose> f(sf_open(path.c_str(), SFM_READ, &info));
  if (!f || info.channels != 1 || info.samplerate != 16000) return {};
  std::vector<float> out(static_cast<size_t>(info.frames));
  // Trims the buffer when fewer samples could be read than the header announced.
  out.resize(static_cast<size_t>(sf_read_float(f.get(), out.data(), info.frames)));
  return out;
}

}  // namespace vltest
