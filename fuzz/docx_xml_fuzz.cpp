// The docx reader's walk of word/document.xml on any XML: no crash, no
// unbounded recursion, and a reason whenever it refuses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/build_3party/docx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text, why;
  if (!b3p::DocumentXmlToText(reinterpret_cast<const char*>(data), size, text, why)) {
    FUZZ_CHECK(!why.empty());
  }
  return 0;
}
