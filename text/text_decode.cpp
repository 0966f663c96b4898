/*
 * Decodes a block character by character: ASCII and valid UTF-8 are copied, UTF-16 is re-encoded
 * from its code points, and GBK goes through iconv.
 */
#include "text/text_decode.h"

namespace vl {

GbkDecoder::GbkDecoder() : cd_(iconv_open("UTF-8", "GB18030")) {}

GbkDecoder::~GbkDecoder() {
  if (ok()) iconv_close(cd_);
}

void GbkDecoder::AppendChar(const uint8_t* p, size_t n, std::string& out) {
  if (!ok()) {
    AppendUtf8(out, 0xFFFD);
    return;
  }
  char in[4];
  char result[8];
  for (size_t k = 0; k < n && k < sizeof in; ++k) in[k] = static_cast<char>(p[k]);
  char* src = in;
  size_t srcLeft = n;
  char* dst = result;
  size_t dstLeft = sizeof result;
  // Returns the converter to its initial state, so a character that failed earlier cannot affect
  // this one.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) {
    AppendUtf8(out, 0xFFFD);
    return;
  }
  out.append(result, static_cast<size_t>(dst - result));
}

size_t DecodeToUtf8(TextForm form, const uint8_t* p, size_t n, bool atEnd, std::string& out,
                    GbkDecoder* gbk) {
  size_t unit = UnitSize(form);
  size_t i = 0;
  while (n - i >= unit) {
    if (unit == 1 && p[i] < 0x80) {  // ASCII is the same in every 8-bit form
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    ScannedChar c = ScanChar(form, p + i, n - i);
    if (c.length == 0) {
      // The cut character stays unconsumed, and the returned count tells the caller where to
      // resume once more bytes are there.
      if (!atEnd) return i;
      c = Invalid(unit);
    }
    if (c.valid && form == TextForm::kGbk && gbk) {
      gbk->AppendChar(p + i, c.length, out);
    } else if (c.valid && form == TextForm::kUtf8) {
      out.append(reinterpret_cast<const char*>(p + i), c.length);
    } else {
      AppendUtf8(out, c.valid && form != TextForm::kGbk ? c.codePoint : 0xFFFD);
    }
    i += c.length;
  }
  // At the end all n bytes count as used, including an odd UTF-16 byte that the loop leaves over.
  return atEnd ? n : i;
}

}  // namespace vl
