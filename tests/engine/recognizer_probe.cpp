// Prints the resident memory one local recognizer takes in a fresh process:
// two recognizers load the model and decode the first 10 s of the WAV file
// given; the growth per recognizer is printed in bytes.
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/local_recognizer.h"

namespace {

long long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "re");
  if (!f) return -1;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<long long>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SF_INFO info{};
  SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
  if (!in || info.channels != 1) return 2;
  std::vector<int16_t> speech(160000);
  speech.resize(static_cast<size_t>(sf_read_short(in, speech.data(), static_cast<sf_count_t>(speech.size()))));
  sf_close(in);
  const long long before = ResidentBytes();
  std::vector<std::unique_ptr<vl::LocalRecognizer>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<vl::LocalRecognizer>());
    std::string text;
    if (!held.back()->ready() || !held.back()->Recognize(speech.data(), speech.size(), &text)) return 1;
  }
  std::printf("%lld\n", (ResidentBytes() - before) / 2);
  return 0;
}
