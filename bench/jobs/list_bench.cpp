// Figures of the conversion list alone, at batch sizes users really add:
//   list_bench N...   for each N, N tiny texts are listed, then
//     add_ms        the N Adds (each checks the list for the path)
//     probe_ms      the probe command's walk: FirstUnprobed, then Update
//                   (without the file reads, which do not depend on N)
//     lookup_us     one IndexOf, as a progress report makes, averaged over
//                   lookups of every item
//     remove_ms     removing every item from the front, as the window does
// Each prints "key_N value" lines for the ratio script.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jobs/file_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void Run(const std::string& folder, int n) {
  std::vector<std::string> paths;
  for (int i = 0; i < n; ++i) paths.push_back(folder + "/text_" + std::to_string(i) + ".txt");
  // A run folder of its own keeps Clear from emptying the shared one.
  vl::FileList list(nullptr, folder + "/");

  auto t = Clock::now();
  for (const std::string& p : paths) list.Add(p, vl::ConversionMode::kTextToSpeech);
  std::printf("add_ms_%d %.2f\n", n, MsSince(t));

  t = Clock::now();
  for (std::optional<vl::FileItem> next = list.FirstUnprobed(); next; next = list.FirstUnprobed()) {
    next->probed = true;
    list.Update(*next);
  }
  std::printf("probe_ms_%d %.2f\n", n, MsSince(t));

  // Each item's progress is reported many times; lookups of every item
  // in turn give the average over the batch.
  const int rounds = 4;
  long sum = 0;
  t = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const std::string& p : paths) sum += list.IndexOf(p);
  std::printf("lookup_us_%d %.3f\n", n, MsSince(t) * 1000.0 / (rounds * n));
  if (sum < 0) std::printf("lost item\n");

  t = Clock::now();
  while (list.Count() > 0) list.RemoveAt(0);
  std::printf("remove_ms_%d %.2f\n", n, MsSince(t));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vl_list_bench N...\n");
    return 2;
  }
  // The texts are never read, so none is written: the folder stays empty.
  char folder[] = "/tmp/vl_list_bench_XXXXXX";
  if (!mkdtemp(folder)) return 2;
  for (int i = 1; i < argc; ++i) Run(folder, std::atoi(argv[i]));
  rmdir(folder);
  return 0;
}
