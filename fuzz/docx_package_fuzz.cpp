// The docx reader on a whole package (zip) file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "tools/build_3party/docx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vl_fuzz::WriteTempFile("input.docx", data, size);
  std::string text, why;
  if (!b3p::ReadDocxText(path, text, why)) FUZZ_CHECK(!why.empty());
  return 0;
}
