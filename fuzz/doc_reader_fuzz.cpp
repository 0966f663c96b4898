// The Word 97-2003 reader on any file: the compound file, the FIB and the
// piece table come from the fuzz bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "tools/build_3party/doc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vl_fuzz::WriteTempFile("input.doc", data, size);
  std::string text, why;
  if (!b3p::ReadDocText(path, text, why)) FUZZ_CHECK(!why.empty());
  return 0;
}
