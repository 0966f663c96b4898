#include "engine/local/pcm_resample.h"

#include <soxr.h>

namespace vl {

bool ResampleMono16(const std::vector<int16_t>& in, int inRate, int outRate,
                    std::vector<int16_t>* out) {
  if (inRate <= 0 || outRate <= 0) return false;
  if (inRate == outRate) {
    *out = in;
    return true;
  }
  out->clear();
  if (in.empty()) return true;
  // Room for the whole output plus the filter's rounding.
  size_t capacity = static_cast<size_t>(static_cast<double>(in.size()) * outRate / inRate) + 64;
  out->resize(capacity);
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  size_t produced = 0;
  // One-shot: soxr creates, drains and deletes its own state.
  soxr_error_t err = soxr_oneshot(inRate, outRate, 1, in.data(), in.size(), nullptr, out->data(),
                                  out->size(), &produced, &io, &quality, nullptr);
  if (err) {
    out->clear();
    return false;
  }
  out->resize(produced);
  return true;
}

}  // namespace vl
