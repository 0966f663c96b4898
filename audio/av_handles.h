#pragma once
// Owners for the FFmpeg objects the audio steps allocate, so every early
// return frees what was made before it.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace vl {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

// An AVChannelLayout that is always uninitialised on the way out.
class ChannelLayout {
 public:
  ChannelLayout() = default;
  ~ChannelLayout() { av_channel_layout_uninit(&layout_); }
  ChannelLayout(const ChannelLayout&) = delete;
  ChannelLayout& operator=(const ChannelLayout&) = delete;
  AVChannelLayout* get() { return &layout_; }
  const AVChannelLayout* get() const { return &layout_; }

 private:
  AVChannelLayout layout_{};
};

// A converter between two sample formats/layouts/rates; nullptr on failure.
// Layouts whose order FFmpeg cannot mix (more than the named layouts, or
// unspecified orders) are mixed with equal weights when the output is mono
// and passed through channel by channel when the counts agree.
SwrPtr MakeConverter(const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate,
                     const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate);

// The native layout FFmpeg uses for a channel count (mono, stereo, ... 7.1);
// an unspecified order beyond that.
void DefaultLayout(int channels, ChannelLayout* layout);

}  // namespace vl
