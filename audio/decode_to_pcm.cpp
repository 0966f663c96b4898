// AudioConverter::DecodeToPcm: a recording or segment to interleaved 16-bit
// PCM at its own rate and channel count.
#include <cstring>
#include <vector>

#include "audio/audio_converter.h"
#include "audio/av_handles.h"
#include "audio/input_file.h"
#include "audio/pcm_file.h"
#include "audio/progress_reporter.h"
#include "support/file_error.h"
#include "support/files.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace vl {

namespace {

// Turns decoded frames of whatever format, layout and rate into 16-bit
// interleaved PCM at the first frame's rate and layout. A stream that changes
// its parameters midway keeps the first ones: later frames are converted.
class FrameWriter {
 public:
  explicit FrameWriter(PcmWriter* out) : out_(out) {}

  // Adds one decoded frame. Frames without samples, channels or a rate are passed over before
  // FixOutput, so an empty first frame cannot set the output's shape.
  bool Add(const AVFrame* frame) {
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0) return true;
    if (!fixed_ && !FixOutput(frame)) return false;
    // Samples still in the converter are older than this frame, so they are flushed first to keep
    // the audio in order.
    if (Direct(frame)) return FlushConverter() && WriteDirect(frame);
    return Convert(frame);
  }

  // Empties the converter's delay line at the end of the stream.
  bool Finish() { return FlushConverter(); }

  int rate() const { return rate_; }
  int channels() const { return layout_.get()->nb_channels; }
  // The writer counts bytes and a sample takes 2. 17640 bytes of stereo are 17640 / (2 * 2) = 4410
  // frames. Before the first frame the channel count is 0, and fixed_ keeps it from being a
  // divisor.
  int64_t frames() const { return fixed_ ? out_->written() / (2 * channels()) : 0; }

 private:
  bool FixOutput(const AVFrame* frame) {
    rate_ = frame->sample_rate;
    if (av_channel_layout_copy(layout_.get(), &frame->ch_layout) < 0) return false;
    fixed_ = true;
    return true;
  }

  bool SameShape(const AVFrame* frame) const {
    // The comparison gives 0 for equal layouts, 1 for different ones and a negative number on
    // error, so an error counts as different and leads to the converter.
    return frame->sample_rate == rate_ && av_channel_layout_compare(&frame->ch_layout, layout_.get()) == 0;
  }

  bool Direct(const AVFrame* frame) const {
    return SameShape(frame) && (frame->format == AV_SAMPLE_FMT_S16 || frame->format == AV_SAMPLE_FMT_S16P);
  }

  // Only for frames that already have the output's rate and layout; the samples are written
  // unchanged.
  bool WriteDirect(const AVFrame* frame) {
    const int ch = channels();
    const size_t n = static_cast<size_t>(frame->nb_samples);
    // extended_data rather than data, which has room for only eight planes. A stereo frame of 1152
    // samples is 1152 * 2 * 2 = 4608 bytes.
    if (frame->format == AV_SAMPLE_FMT_S16) return out_->Write(frame->extended_data[0], n * ch * 2);
    // Planar 16-bit: interleave sample by sample, channel by channel.
    scratch_.resize(n * ch);
    // In stereo, sample 3 of channel 1 goes to index 3 * 2 + 1 = 7.
    for (int c = 0; c < ch; ++c) {
      const int16_t* plane = reinterpret_cast<const int16_t*>(frame->extended_data[c]);
      for (size_t i = 0; i < n; ++i) scratch_[i * ch + c] = plane[i];
    }
    return out_->Write(scratch_.data(), scratch_.size() * 2);
  }

  // Handles a frame whose sample format, rate or layout differs from the output's. The converter
  // is kept while such frames share one input shape, because a new one for each frame would lose
  // the resampler's history and break the sound at the joins.
  bool Convert(const AVFrame* frame) {
    if (!ConverterFits(frame)) {
      // The old converter still holds the end of the earlier audio, which has to be written before
      // it is replaced.
      if (!FlushConverter()) return false;
      // With a first frame of 44100 Hz stereo, a later 48000 Hz mono frame gets a converter from
      // 48000 Hz mono to 44100 Hz stereo.
      swr_ = MakeConverter(&frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                           layout_.get(), AV_SAMPLE_FMT_S16, rate_);
      if (!swr_) return false;
      swrFormat_ = frame->format;
      swrRate_ = frame->sample_rate;
      if (av_channel_layout_copy(swrLayout_.get(), &frame->ch_layout) < 0) return false;
    }
    int cap = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (cap < 0) return false;
    return Run(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, cap);
  }

  bool ConverterFits(const AVFrame* frame) const {
    return swr_ && frame->format == swrFormat_ && frame->sample_rate == swrRate_ &&
           av_channel_layout_compare(&frame->ch_layout, swrLayout_.get()) == 0;
  }

  // Converts into scratch_ and writes what came out; cap is in samples per channel. Null input
  // flushes the converter.
  bool Run(const uint8_t** in, int inSamples, int cap) {
    const int ch = channels();
    scratch_.resize(static_cast<size_t>(cap > 0 ? cap : 1) * ch);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(scratch_.data())};
    int got = swr_convert(swr_.get(), outPlanes, cap, in, inSamples);
    if (got < 0) return false;
    return out_->Write(scratch_.data(), static_cast<size_t>(got) * ch * 2);
  }

  bool FlushConverter() {
    if (!swr_) return true;
    // Each call hands out what is left of the delay line; bounded because the
    // line only empties.
    for (int round = 0; round < 64; ++round) {
      int cap = swr_get_out_samples(swr_.get(), 0);
      if (cap <= 0) break;
      int64_t before = out_->written();
      if (!Run(nullptr, 0, cap)) return false;
      // A round that wrote nothing means the delay line has no more to give, even if the estimate
      // is above 0.
      if (out_->written() == before) break;
    }
    // A flushed converter has reached its end of input, so the next frame that needs one gets a
    // new one from Convert.
    swr_.reset();
    return true;
  }

  PcmWriter* out_;
  bool fixed_ = false;
  int rate_ = 0;
  ChannelLayout layout_;
  SwrPtr swr_;
  // The input shape swr_ was built for, meaningful only while swr_ is set.
  int swrFormat_ = -1;
  int swrRate_ = 0;
  ChannelLayout swrLayout_;
  std::vector<int16_t> scratch_;
};

// Passes packets to the codec and its frames to the writer, both borrowed. Init must succeed
// before the first Feed, as one frame is reused for all output.
class Decoder {
 public:
  Decoder(AVCodecContext* codec, FrameWriter* writer) : codec_(codec), writer_(writer) {}

  bool Init() {
    frame_.reset(av_frame_alloc());
    return frame_ != nullptr;
  }

  // Sends one packet (nullptr drains) and writes every frame it yields. A
  // damaged packet is skipped; only a failed write is fatal.
  bool Feed(const AVPacket* pkt) {
    int sent = avcodec_send_packet(codec_, pkt);
    // EAGAIN means the codec takes no input until its waiting frames are read, so they are
    // received and the same packet is sent again; otherwise its audio would be lost.
    if (sent == AVERROR(EAGAIN)) {
      if (!Receive()) return false;
      sent = avcodec_send_packet(codec_, pkt);
    }
    if (sent < 0 && pkt != nullptr) return true;
    return Receive();
  }

 private:
  bool Receive() {
    for (;;) {
      int r = avcodec_receive_frame(codec_, frame_.get());
      if (r < 0) return true;  // EAGAIN, end of stream, or a frame it could not decode
      bool ok = writer_->Add(frame_.get());
      av_frame_unref(frame_.get());
      if (!ok) return false;
    }
  }

  AVCodecContext* codec_;
  FrameWriter* writer_;
  FramePtr frame_;
};

CodecContextPtr OpenDecoder(const AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return nullptr;
  // The codec parameters do not carry the unit of the packets' timestamps, so it is passed on
  // separately.
  ctx->pkt_timebase = st->time_base;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
  return ctx;
}

}  // namespace

FileItem AudioConverter::DecodeToPcm(const std::string& source, const std::string& pcmOut, bool reportProgress,
                                     AudioStatus* status) const {
  const FileItem blank = BlankItem();
  AudioStatus ignored;
  AudioStatus& result = status ? *status : ignored;
  // Clears a reason left in the caller's status by an earlier step.
  result = AudioStatus();
  const std::string undecodable = "no audio could be decoded from " + source;
  InputFile in;
  if (!in.Open(source)) {
    result = AudioStatus::Fail(in.FailureReason());
    return blank;
  }
  int stream = in.AudioStreamIndex();
  AVFormatContext* fmt = in.context();
  CodecContextPtr codec = stream < 0 ? nullptr : OpenDecoder(fmt->streams[stream]);
  if (!codec) {
    result = AudioStatus::Fail(undecodable);
    return blank;
  }

  // Opened only once a decoder exists, so a source without usable audio never gets as far as the
  // output.
  PcmWriter out;
  if (!out.Open(pcmOut)) {
    result = AudioStatus::Fail(out.FailureReason());
    return blank;
  }
  FrameWriter writer(&out);
  Decoder decoder(codec.get(), &writer);
  PacketPtr pkt(av_packet_alloc());
  if (!pkt || !decoder.Init()) {
    result = AudioStatus::Fail("out of memory while decoding " + source);
    return blank;
  }

  ProgressReporter progress(reportProgress ? progressSink() : nullptr, ProgressReporter::kDecode, source,
                            RegularFileBytes(source));
  bool ok = true;
  while (ok && av_read_frame(fmt, pkt.get()) >= 0) {
    if (StopRequested()) {
      // Returning without Commit abandons the output, as do the failures below.
      result = AudioStatus::Fail(kAudioStopped);
      return blank;
    }
    // Packets of other streams, such as cover art, are not decoded, but they still move the read
    // position that progress reports.
    if (pkt->stream_index == stream) ok = decoder.Feed(pkt.get());
    // The packet is reused, so its data must be released before the next read.
    av_packet_unref(pkt.get());
    if (fmt->pb != nullptr) progress.Report(avio_tell(fmt->pb));
  }
  // Damaged data ends the packets like the end of the file does and keeps
  // what was decoded; a failed read of the file itself fails the decode.
  if (ok && fmt->pb != nullptr && fmt->pb->error < 0 && fmt->pb->error != AVERROR_EOF) {
    result = AudioStatus::Fail(DescribeFileError(AVUNERROR(fmt->pb->error), source, FileAction::kRead));
    return blank;
  }
  // The order matters: draining the codec can yield more frames, which may pass through the
  // converter, so the converter is flushed last.
  ok = ok && decoder.Feed(nullptr) && writer.Finish();
  if (!ok) {
    // A writer still in order means that decoding or converting failed; otherwise the writer's own
    // reason, such as a full disk, is given.
    result = AudioStatus::Fail(out.ok() ? "the decoded audio of " + source + " could not be converted"
                                        : out.FailureReason());
    return blank;
  }
  if (writer.frames() == 0) {
    result = AudioStatus::Fail(undecodable);
    return blank;
  }
  if (!out.Commit()) {
    result = AudioStatus::Fail(out.FailureReason());
    return blank;
  }
  // The last read position may fall short of the file's size, so the end is reported explicitly.
  progress.ReportAlways(progress.total());

  FileItem decoded = blank;
  decoded.sampleRate = writer.rate();
  decoded.channels = writer.channels();
  decoded.bitsPerSample = 16;
  decoded.totalSamples = writer.frames();
  decoded.decoded = true;
  return decoded;
}

}  // namespace vl
