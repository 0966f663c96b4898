#include "audio/input_file.h"
#include "support/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "support/file_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace vl {

namespace {

// Owns an AVDictionary of open options.
class Options {
 public:
  ~Options() { av_dict_free(&dict_); }
  bool Set(const char* key, const char* value) { return av_dict_set(&dict_, key, value, 0) >= 0; }
  AVDictionary** ptr() { return &dict_; }

 private:
  AVDictionary* dict_ = nullptr;
};

bool UsableAudio(const AVCodecParameters* par) {
  return par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->ch_layout.nb_channels > 0 &&
         avcodec_find_decoder(par->codec_id) != nullptr;
}

// Microseconds that the bytes on disk can hold for a PCM stream; -1 when
// the codec is not one with a fixed size per sample.
int64_t PcmMicrosecondsBound(const AVCodecParameters* par, int64_t bytes) {
  int bits = av_get_bits_per_sample(par->codec_id);
  if (bits <= 0 || bytes < 0) return -1;
  int64_t bitsPerSecond = static_cast<int64_t>(bits) * par->ch_layout.nb_channels * par->sample_rate;
  if (bitsPerSecond <= 0) return -1;
  return av_rescale(bytes * 8, 1000000, bitsPerSecond);
}

// Sums the durations of the stream's packets, in microseconds. -1 when not a
// single packet of the stream could be read.
int64_t MeasuredMicroseconds(AVFormatContext* ctx, int stream) {
  AVPacket* pkt = av_packet_alloc();
  if (pkt == nullptr) return -1;
  AVRational tb = ctx->streams[stream]->time_base;
  int64_t ticks = 0;
  bool any = false;
  while (av_read_frame(ctx, pkt) >= 0) {
    if (pkt->stream_index == stream && pkt->size > 0) {
      any = true;
      if (pkt->duration > 0) ticks += pkt->duration;
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  if (!any) return -1;
  return av_rescale_q(ticks, tb, AVRational{1, 1000000});
}

}  // namespace

void QuietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (ctx_ != nullptr) avformat_close_input(&ctx_);
  ctx_ = nullptr;
}

std::string InputFile::FailureReason() const {
  if (errno_ != 0) return DescribeFileError(errno_, path_, FileAction::kRead);
  return path_ + " is not a readable mp3, wav or amr recording";
}

bool InputFile::Open(const std::string& path) {
  Close();
  QuietFfmpegLog();
  path_ = path;
  errno_ = 0;
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    errno_ = path.empty() ? ENOENT : errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or device is never opened: reading it could block for good.
    errno_ = S_ISDIR(st.st_mode) ? EISDIR : 0;
    return false;
  }
  Options opts;
  if (!opts.Set("format_whitelist", "mp3,wav,amr") || !opts.Set("protocol_whitelist", "file")) return false;
  // The "file:" prefix keeps a name such as "http:x.mp3" a local file name.
  std::string url = "file:" + path;
  AVFormatContext* ctx = nullptr;
  const int opened = avformat_open_input(&ctx, url.c_str(), nullptr, opts.ptr());
  if (opened < 0) {
    const int err = AVUNERROR(opened);
    // FFmpeg's own codes (bad data, unknown format) are negative tags, not
    // errno values.
    if (err == EACCES || err == EPERM || err == ENOENT || err == EIO || err == ELOOP || err == EMFILE ||
        err == ENFILE)
      errno_ = err;
    return false;
  }
  ctx_ = ctx;
  if (avformat_find_stream_info(ctx_, nullptr) < 0) {
    Close();
    return false;
  }
  return true;
}

int InputFile::AudioStreamIndex() const {
  if (ctx_ == nullptr) return -1;
  int best = av_find_best_stream(ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (best >= 0 && UsableAudio(ctx_->streams[best]->codecpar)) return best;
  for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
    if (UsableAudio(ctx_->streams[i]->codecpar)) return static_cast<int>(i);
  }
  return -1;
}

bool ProbeAudioMicroseconds(const std::string& path, int64_t* microseconds) {
  InputFile in;
  if (!in.Open(path)) return false;
  int stream = in.AudioStreamIndex();
  if (stream < 0) return false;
  AVFormatContext* ctx = in.context();
  const AVCodecParameters* par = ctx->streams[stream]->codecpar;
  int64_t bound = PcmMicrosecondsBound(par, RegularFileBytes(path));
  int64_t result = 0;
  if (bound >= 0) {
    result = bound;
    if (ctx->duration > 0) result = std::min(result, ctx->duration);
  } else {
    result = MeasuredMicroseconds(ctx, stream);
    if (result < 0) return false;
  }
  if (microseconds != nullptr) *microseconds = result;
  return true;
}

bool ProbeAudioDuration(const std::string& path, int64_t* seconds) {
  int64_t us = 0;
  if (!ProbeAudioMicroseconds(path, &us)) return false;
  if (seconds != nullptr) *seconds = us / 1000000;
  return true;
}

}  // namespace vl
