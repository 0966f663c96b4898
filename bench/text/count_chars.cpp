// Counts the characters of one text file the way the file list does and
// prints "<characters> <seconds>", for the benchmark script.
#include <chrono>
#include <cstdio>

#include "text/text_encoding.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: text_count_bench FILE\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  const vl::TextEncoding encoding = vl::DetectTextEncoding(argv[1]);
  long long count = static_cast<long long>(vl::CountTextCharacters(argv[1], encoding));
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%lld %.4f %d\n", count, took.count(), vl::CodeValue(encoding));
  return encoding == vl::TextEncoding::kUnreadable ? 1 : 0;
}
