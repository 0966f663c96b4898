/*
 * Finds the samples of a WAVE file by walking its chunks from the 12-byte RIFF header on, without
 * reading the samples. The format chunk has to come before the data chunk, because its channel
 * count gives the frame size to which the data length is trimmed. On a false return the layout may
 * already be partly filled.
 */
#include "audio/pcm_wav.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vl {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Little-endian whatever the host's byte order, for up to 4 bytes: 80 3E gives 0x3E80, which is
// 16000.
uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr int kMaxChunks = 64;  // a header that goes on and on is no plain file

}  // namespace

bool ReadPcm16WavLayout(const std::string& path, PcmWavLayout* layout) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f.get());
  unsigned char head[12];
  // 44 bytes are the 12 of the RIFF header, 24 of a minimal format chunk and 8 of the data chunk's
  // header.
  if (size < 44 || std::fseek(f.get(), 0, SEEK_SET) != 0 || std::fread(head, 1, 12, f.get()) != 12) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  bool format = false;
  int64_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= size; ++n) {
    unsigned char chunk[8];
    if (std::fseek(f.get(), static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f.get()) != 8) return false;
    const int64_t length = Le(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (length < 16 || std::fread(fmt, 1, 16, f.get()) != 16) return false;
      if (Le(fmt, 2) != 1 || Le(fmt + 14, 2) != 16) return false;  // PCM, 16 bits
      layout->channels = static_cast<int>(Le(fmt + 2, 2));
      layout->sampleRate = static_cast<int>(Le(fmt + 4, 4));
      format = layout->channels > 0 && layout->channels <= 8 && layout->sampleRate > 0;
      if (!format) return false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return false;
      const int64_t frameBytes = 2 * layout->channels;
      layout->dataOffset = at + 8;
      // A length running past the end of the file is cut to what is there. With stereo frames of 4
      // bytes, 1003 remaining bytes become 1000.
      const int64_t bytes = std::min<int64_t>(length, size - layout->dataOffset);
      layout->dataBytes = bytes - bytes % frameBytes;
      return true;
    }
    // RIFF pads odd chunks to an even size: a length of 5 moves on by 14.
    at += 8 + length + (length & 1);
  }
  return false;
}

}  // namespace vl
