// Segmenting a text file: every segment is valid UTF-8 and within the size
// limit, the segments together decode to the same text as the whole file
// (less its stray control characters),
// and the progress offset ends at the file's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "fuzz/fuzz_utf8.h"
#include "text/control_characters.h"
#include "text/segment_reader.h"
#include "text/text_encoding.h"
#include "text/text_file_reader.h"

namespace {

void CheckFile(const std::string& path, const std::string& bytes, vl::TextEncoding encoding) {
  vl::SegmentReader reader;
  FUZZ_CHECK(reader.Open(path, encoding));
  std::string joined, segment;
  int64_t sourceBytes = 0, total = 0, lastOffset = 0;
  while (reader.Next(segment, sourceBytes)) {
    FUZZ_CHECK(sourceBytes > 0 && sourceBytes <= static_cast<int64_t>(vl::kSegmentBytes));
    FUZZ_CHECK(vl_fuzz::Utf8CodePoints(segment) >= 0);
    FUZZ_CHECK(reader.FileOffset() > lastOffset);
    lastOffset = reader.FileOffset();
    total += sourceBytes;
    joined += segment;
  }
  FUZZ_CHECK(!reader.ReadFailed());
  FUZZ_CHECK(total <= reader.FileOffset());
  FUZZ_CHECK(reader.FileOffset() <= static_cast<int64_t>(bytes.size()));
  // Only a lone last byte of UTF-16 text, which is no character, is left.
  if (encoding != vl::TextEncoding::kUtf16 || bytes.size() % 2 == 0) {
    FUZZ_CHECK(bytes.empty() || reader.FileOffset() == static_cast<int64_t>(bytes.size()));
  }
  std::string whole;
  FUZZ_CHECK(vl::DecodeTextAsUtf8(bytes, encoding, whole));
  // The reader drops the control characters no speech service takes.
  vl::DropStrayControls(whole);
  FUZZ_CHECK(joined == whole);
}

void CheckText(const std::string& bytes) {
  vl::SegmentReader reader;
  FUZZ_CHECK(reader.OpenText(bytes));
  std::string segment;
  int64_t sourceBytes = 0;
  int64_t total = 0;
  while (reader.Next(segment, sourceBytes)) {
    FUZZ_CHECK(sourceBytes > 0 && sourceBytes <= static_cast<int64_t>(vl::kSegmentBytes));
    FUZZ_CHECK(vl_fuzz::Utf8CodePoints(segment) >= 0);
    total += sourceBytes;
  }
  FUZZ_CHECK(total <= static_cast<int64_t>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the encoding code; the rest is the file.
  const auto encoding = static_cast<vl::TextEncoding>(data[0] % 4);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path =
      vl_fuzz::WriteTempFile("segments.txt", data + 1, size - 1);
  CheckFile(path, bytes, encoding);
  CheckText(bytes);
  return 0;
}
