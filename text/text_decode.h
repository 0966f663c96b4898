#pragma once
// Turning text of any of the four forms into valid UTF-8.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/strings.h"
#include "text/char_scan.h"

namespace vl {

// Owns one iconv conversion from GB18030 to UTF-8. Conversion is explicit
// (never through the process locale, which every thread shares).
class GbkDecoder {
 public:
  GbkDecoder();
  ~GbkDecoder();
  GbkDecoder(const GbkDecoder&) = delete;
  GbkDecoder& operator=(const GbkDecoder&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Appends one scanned, valid character; U+FFFD when iconv has no mapping.
  void AppendChar(const uint8_t* p, size_t n, std::string& out);

 private:
  iconv_t cd_;
};

// Decodes [p, p+n) of `form` to UTF-8, appending to `out`. The data must end
// on a character boundary, except that `atEnd` lets a cut last character
// become U+FFFD (and a lone odd UTF-16 byte vanish). Invalid bytes become
// U+FFFD, so the result is always valid UTF-8. Returns the bytes consumed.
// GBK text needs a decoder; without one its non-ASCII characters are U+FFFD.
size_t DecodeToUtf8(TextForm form, const uint8_t* p, size_t n, bool atEnd, std::string& out,
                    GbkDecoder* gbk);

}  // namespace vl
