// Text to Word and back: a text file of any encoding (first byte: the
// encoding code, the rest: the file) written as .doc and as .docx by the
// document helper's writers reads back as the same text, less only the
// control characters a Word document cannot hold; and the docx part is
// well-formed XML 1.0 in its characters, or Word refuses the file.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "text/char_scan.h"
#include "text/text_file_reader.h"
#include "tools/build_3party/doc_reader.h"
#include "tools/build_3party/doc_writer.h"
#include "tools/build_3party/docx_reader.h"
#include "tools/build_3party/docx_writer.h"

namespace {

// Calls fn(codePoint) for each character of valid UTF-8.
template <typename Fn>
void ForEachCodePoint(const std::string& utf8, Fn fn) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    vl::ScannedChar c = vl::ScanUtf8(p + i, utf8.size() - i);
    FUZZ_CHECK(c.length > 0 && c.valid);
    fn(c.codePoint);
    i += c.length;
  }
}

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// What a Word document keeps of the text: lines, tabs and every character
// but the controls, with the line breaks at the end left off. The .doc
// path also drops DEL, and its reader gives a no-break space as a space.
std::string Kept(const std::string& utf8, bool asDoc) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 && c != '\n' && c != '\t') continue;
    if (asDoc && c == 0x7F) continue;
    if (asDoc && c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xA0) {
      out.push_back(' ');
      ++i;
      continue;
    }
    out.push_back(utf8[i]);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string WithoutTrailingLines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string utf8;
  FUZZ_CHECK(vl::DecodeTextAsUtf8(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                                  static_cast<vl::TextEncoding>(data[0] % 4), utf8));

  const std::string xml = b3p::TextToDocumentXml(utf8);
  ForEachCodePoint(xml, [](char32_t c) { FUZZ_CHECK(IsXmlChar(c)); });

  std::string why, back;
  const std::string docx = vl_fuzz::PrivateFolder() + "/roundtrip.docx";
  FUZZ_CHECK(b3p::WriteDocx(docx, utf8, why));
  FUZZ_CHECK(b3p::ReadDocxText(docx, back, why));
  std::string keptDocx;
  ForEachCodePoint(Kept(utf8, false), [&](char32_t c) {
    if (!IsXmlChar(c)) return;
    char buf[4];
    const size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Back to UTF-8: the code point passed the scanner, so it is valid.
    if (n == 1) buf[0] = static_cast<char>(c);
    if (n == 2) buf[0] = static_cast<char>(0xC0 | (c >> 6));
    if (n == 3) buf[0] = static_cast<char>(0xE0 | (c >> 12));
    if (n == 4) buf[0] = static_cast<char>(0xF0 | (c >> 18));
    for (size_t k = 1; k < n; ++k) buf[k] = static_cast<char>(0x80 | ((c >> (6 * (n - 1 - k))) & 0x3F));
    keptDocx.append(buf, n);
  });
  keptDocx = WithoutTrailingLines(keptDocx);  // lines may end the text once U+FFFF is gone
  if (WithoutTrailingLines(back) != keptDocx) {
    const std::string a = WithoutTrailingLines(back);
    size_t i = 0;
    while (i < a.size() && i < keptDocx.size() && a[i] == keptDocx[i]) ++i;
    std::fprintf(stderr, "docx read back %zu bytes, expected %zu; first difference at %zu:", a.size(),
                 keptDocx.size(), i);
    for (size_t k = i; k < i + 8 && k < a.size(); ++k) std::fprintf(stderr, " %02x", a[k] & 0xFF);
    std::fprintf(stderr, " (got) vs");
    for (size_t k = i; k < i + 8 && k < keptDocx.size(); ++k) std::fprintf(stderr, " %02x", keptDocx[k] & 0xFF);
    std::fprintf(stderr, " (expected)\n");
    FUZZ_CHECK(!"docx round trip");
  }

  const std::string doc = vl_fuzz::PrivateFolder() + "/roundtrip.doc";
  FUZZ_CHECK(b3p::WriteDoc(doc, utf8, why));
  FUZZ_CHECK(b3p::ReadDocText(doc, back, why));
  if (WithoutTrailingLines(back) != Kept(utf8, true)) {
    const std::string a = WithoutTrailingLines(back), b = Kept(utf8, true);
    std::fprintf(stderr, "doc read back %zu bytes, expected %zu\n", a.size(), b.size());
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::fprintf(stderr, "first difference at %zu:", i);
    for (size_t k = i; k < i + 8 && k < a.size(); ++k) std::fprintf(stderr, " %02x", a[k] & 0xFF);
    std::fprintf(stderr, " (got) vs");
    for (size_t k = i; k < i + 8 && k < b.size(); ++k) std::fprintf(stderr, " %02x", b[k] & 0xFF);
    std::fprintf(stderr, " (expected)\n");
    FUZZ_CHECK(!"doc round trip");
  }
  return 0;
}
