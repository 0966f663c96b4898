// Runs one audio step on real files so a script can time it against the
// reference tools and read its peak memory:
//   vl_audio_bench frontend IN OUT_FOLDER   decode -> 16000 Hz -> mono
//   vl_audio_bench mp3 IN.pcm OUT.mp3       16000 Hz mono PCM -> CBR MP3
// Prints the output's frames and the process's peak RSS in KiB.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "audio/audio_converter.h"
#include "audio/convert_pcm.h"
#include "audio/pcm_file.h"
#include "audio/resample_pcm.h"
#include "support/files.h"

namespace {

long PeakRssKib() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

int FrontEnd(const std::string& in, const std::string& folder) {
  vl::AudioConverter conv;
  const std::string decoded = folder + "/bench.pcm", middle = folder + "/bench_middle.pcm",
                    mono = folder + "/bench_pcm.pcm";
  vl::FileItem item = conv.DecodeToPcm(in, decoded, true);
  if (!item.decoded) return 1;
  if (!vl::ResamplePcm(decoded, middle, item.sampleRate, 16000, item.channels)) return 1;
  if (!vl::ConvertPcm(middle, 16000, item.channels, 1, mono, 16000, 1, 1)) return 1;
  vl::RemoveFileQuietly(decoded);
  vl::RemoveFileQuietly(middle);
  std::printf("frames %lld\n", static_cast<long long>(vl::RegularFileBytes(mono) / 2));
  return 0;
}

int Mp3(const std::string& in, const std::string& out) {
  vl::AudioConverter conv;
  vl::FileItem item = vl::BlankItem();
  if (!conv.EncodeMp3(item, in, out, 0, (128 + 1) * 64, 5, true)) return 1;
  std::printf("bytes %lld\n", static_cast<long long>(vl::RegularFileBytes(out)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s frontend IN OUT_FOLDER | mp3 IN.pcm OUT.mp3\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  int rc = mode == "frontend" ? FrontEnd(argv[2], argv[3]) : mode == "mp3" ? Mp3(argv[2], argv[3]) : 2;
  std::printf("peak_rss_kib %ld\n", PeakRssKib());
  return rc;
}
