// The audio front end on small recordings: the first byte picks the file's
// extension (mp3, wav, amr), the rest is the file. Probing and decoding must
// not crash, a decode that reports success leaves exactly the PCM it
// counted, and a failed one leaves no file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/audio_converter.h"
#include "audio/input_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"

namespace {

int64_t FileBytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"input.mp3", "input.wav", "input.amr"};
  static bool quiet = (vl::QuietFfmpegLog(), true);
  (void)quiet;
  const std::string path = vl_fuzz::WriteTempFile(kNames[data[0] % 3], data + 1, size - 1);
  const std::string pcm = vl_fuzz::PrivateFolder() + "/output.pcm";
  unlink(pcm.c_str());

  int64_t seconds = -1;
  if (vl::ProbeAudioDuration(path, &seconds)) FUZZ_CHECK(seconds >= 0);

  vl::AudioConverter converter;
  const vl::FileItem item = converter.DecodeToPcm(path, pcm, false);
  if (!item.decoded) {
    FUZZ_CHECK(FileBytes(pcm) < 0);
    return 0;
  }
  FUZZ_CHECK(item.sampleRate > 0 && item.channels > 0 && item.totalSamples > 0);
  FUZZ_CHECK(FileBytes(pcm) == item.totalSamples * item.channels * 2);
  unlink(pcm.c_str());
  return 0;
}
