/*
 * Builds ready-to-use resamplers, with a hand-made mixing matrix for channel layouts libswresample
 * cannot mix by itself, and fills in layouts for callers that know only a channel count.
 */
#include "audio/av_handles.h"

#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace vl {

namespace {

bool Mixable(const AVChannelLayout* l) {
  return l->order == AV_CHANNEL_ORDER_NATIVE || l->order == AV_CHANNEL_ORDER_AMBISONIC;
}

// Equal-weight mix to mono or a straight channel-to-channel copy.
bool SetPlainMatrix(SwrContext* swr, int inChannels, int outChannels) {
  // The weight of input i in output o sits at matrix[o * inChannels + i], the stride given to
  // swr_set_matrix. Three inputs to mono weigh 1/3 each, so full-scale inputs cannot add up past
  // full scale.
  std::vector<double> matrix(static_cast<size_t>(inChannels) * outChannels, 0.0);
  if (outChannels == 1) {
    for (int i = 0; i < inChannels; ++i) matrix[i] = 1.0 / inChannels;
  } else if (outChannels == inChannels) {
    for (int i = 0; i < inChannels; ++i) matrix[static_cast<size_t>(i) * inChannels + i] = 1.0;
  } else {
    return false;
  }
  return swr_set_matrix(swr, matrix.data(), inChannels) >= 0;
}

}  // namespace

void DefaultLayout(int channels, ChannelLayout* layout) {
  // Frees what the layout held, since av_channel_layout_default overwrites it without looking.
  av_channel_layout_uninit(layout->get());
  av_channel_layout_default(layout->get(), channels);
}

SwrPtr MakeConverter(const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate,
                     const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate) {
  SwrContext* raw = nullptr;
  // FFmpeg 5.1 takes the layouts as non-const though it only reads them.
  if (swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(outLayout), outFormat, outRate,
                          const_cast<AVChannelLayout*>(inLayout), inFormat, inRate, 0, nullptr) < 0) {
    return nullptr;
  }
  SwrPtr swr(raw);
  bool sameLayout = av_channel_layout_compare(inLayout, outLayout) == 0;
  // A custom matrix has to be in place before swr_init, which otherwise tries to build its own
  // from the layouts.
  if (!sameLayout && !(Mixable(inLayout) && Mixable(outLayout))) {
    if (!SetPlainMatrix(swr.get(), inLayout->nb_channels, outLayout->nb_channels)) return nullptr;
  }
  if (swr_init(swr.get()) < 0) return nullptr;
  return swr;
}

}  // namespace vl
