/*
 * Reads a file into memory up to a size limit, picks the encoding from all its bytes, then decodes
 * and folds line ends. The caller's text is replaced at the last step, so a failure leaves it as
 * it was.
 */
#include "text/text_file_reader.h"

#include <cstdint>

#include "text/shared_file.h"
#include "text/text_decode.h"
#include "text/text_encoding.h"

namespace vl {
namespace {

void FoldCrLf(std::string& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped just when an LF follows directly: CR CR LF becomes CR LF, and a lone CR
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

}  // namespace

bool DecodeTextAsUtf8(const std::string& bytes, TextEncoding encoding, std::string& utf8) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  TextForm form;
  size_t mark = 0;
  if (!ResolveTextForm(encoding, p, bytes.size(), form, mark)) return false;
  std::string out;
  // Room for half as much again fits two-byte GBK characters that take three bytes in UTF-8.
  out.reserve(bytes.size() + bytes.size() / 2);
  GbkDecoder gbk;
  DecodeToUtf8(form, p + mark, bytes.size() - mark, true, out, &gbk);
  FoldCrLf(out);
  utf8.swap(out);
  return true;
}

bool ReadTextFileAsUtf8(const std::string& path, size_t maxBytes, std::string& utf8,
                        std::string& why) {
  ReadOnlyFile file;
  if (!file.Open(path)) {
    why = "cannot open the text file";
    return false;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = file.Read(chunk, sizeof chunk);
    if (n < 0) {
      why = "cannot read the text file";
      return false;
    }
    if (n == 0) break;
    // Tested before appending, so `bytes` stays within the limit; a file of exactly maxBytes is
    // accepted.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      why = "the text file is too large";
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  TextEncoding encoding = DetectTextEncodingOf(bytes.data(), bytes.size());
  return DecodeTextAsUtf8(bytes, encoding, utf8);
}

}  // namespace vl
