// Encoding detection and character counting of a text file, against the
// whole-file decoder: the count of a file in any encoding must equal the
// characters the decoder makes of it, and the decoder's output is UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "fuzz/fuzz_utf8.h"
#include "text/text_encoding.h"
#include "text/text_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = vl_fuzz::WriteTempFile("text.txt", data, size);

  const vl::TextEncoding inMemory = vl::DetectTextEncodingOf(bytes.data(), size);
  FUZZ_CHECK(inMemory >= vl::TextEncoding::kAnsi && inMemory <= vl::TextEncoding::kUtf8Mark);
  // The whole file decides, as the whole text in memory does.
  FUZZ_CHECK(vl::DetectTextEncoding(path) == inMemory);

  for (vl::TextEncoding encoding :
       {vl::TextEncoding::kAnsi, vl::TextEncoding::kUtf8, vl::TextEncoding::kUtf16, vl::TextEncoding::kUtf8Mark}) {
    std::string utf8;
    FUZZ_CHECK(vl::DecodeTextAsUtf8(bytes, encoding, utf8));
    const int64_t decoded = vl_fuzz::Utf8CodePoints(utf8);
    FUZZ_CHECK(decoded >= 0);
    FUZZ_CHECK(vl::CountTextCharacters(path, encoding) == decoded);
  }
  FUZZ_CHECK(vl::CountTextCharacters(path, static_cast<vl::TextEncoding>(4)) == 0);

  std::string utf8, why;
  FUZZ_CHECK(vl::ReadTextFileAsUtf8(path, size, utf8, why));
  FUZZ_CHECK(vl_fuzz::Utf8CodePoints(utf8) >= 0);
  return 0;
}
