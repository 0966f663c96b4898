#include "support/strings.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>

namespace vl {
namespace {

// Decodes one UTF-8 character at data[i]. Returns its length, 0 when the
// bytes are not a valid character, or -1 when the buffer ends inside one
// that is valid so far. Overlong forms, surrogates and values above
// U+10FFFF are invalid.
int DecodeUtf8(const unsigned char* data, size_t size, size_t i, char32_t* cp) {
  unsigned char c = data[i];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  int len = 0;
  char32_t v = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    if (i + k >= size) return -1;
    unsigned char t = data[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    // The second byte decides overlong and out-of-range forms early, so a
    // truncated tail is only accepted when it could still become valid.
    if (k == 1) {
      if (c == 0xE0 && t < 0xA0) return 0;
      if (c == 0xED && t > 0x9F) return 0;
      if (c == 0xF0 && t < 0x90) return 0;
      if (c == 0xF4 && t > 0x8F) return 0;
    }
    v = (v << 6) | (t & 0x3F);
  }
  *cp = v;
  return len;
}

// Returns the index of the first byte that does not start a valid
// character, or npos when the whole input converted.
size_t Utf8ToUtf16(const std::string& in, std::u16string& out) {
  const auto* data = reinterpret_cast<const unsigned char*>(in.data());
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    char32_t cp = 0;
    int len = DecodeUtf8(data, in.size(), i, &cp);
    if (len <= 0) return i;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(len);
  }
  return std::string::npos;
}

// Returns the index of the first unpaired surrogate, or npos.
size_t Utf16ToUtf8(const std::u16string& in, std::string& out) {
  out.clear();
  out.reserve(in.size() * 3);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= in.size()) return i;
      char32_t lo = in[i + 1];
      if (lo < 0xDC00 || lo > 0xDFFF) return i;
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return i;
    }
    AppendUtf8(out, c);
  }
  return std::string::npos;
}

// The error text of a failed named conversion: the size query fails on
// the first invalid unit, as the system call would.
void SetError(std::string* error, const char* name, size_t at) {
  if (!error) return;
  char buf[260];
  (void)at;
  std::snprintf(buf, sizeof buf, "Err:%s,无法获取转换大小,%d", name, EILSEQ);
  *error = buf;
}

bool Narrow2Wide(const char* name, const std::string& in, std::u16string& result, std::string* error) {
  std::u16string out;
  size_t bad = Utf8ToUtf16(in, out);
  if (bad != std::string::npos) {
    SetError(error, name, bad);
    return false;
  }
  result.swap(out);
  return true;
}

bool Wide2Narrow(const char* name, const std::u16string& in, std::string& result, std::string* error) {
  std::string out;
  size_t bad = Utf16ToUtf8(in, out);
  if (bad != std::string::npos) {
    SetError(error, name, bad);
    return false;
  }
  result.swap(out);
  return true;
}

// Owns one iconv descriptor.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Whole-string conversion; any invalid or incomplete input is a failure.
bool IconvConvert(const char* to, const char* from, const std::string& in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  IconvHandle cd(to, from);
  if (!cd.ok()) return false;
  std::string buf(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buf.data();
  size_t dstLeft = buf.size();
  while (srcLeft > 0) {
    size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) return false;
    size_t used = buf.size() - dstLeft;
    buf.resize(buf.size() * 2);
    dst = buf.data() + used;
    dstLeft = buf.size() - used;
  }
  // Flush any shift state (none for these encodings, but it is cheap).
  if (iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
  buf.resize(buf.size() - dstLeft);
  out.swap(buf);
  return true;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool Acsi2WideByte(const std::string& in, std::u16string& result, std::string* error) {
  return Narrow2Wide("Acsi2WideByte", in, result, error);
}

bool WideByte2Acsi(const std::u16string& in, std::string& result, std::string* error) {
  return Wide2Narrow("WideByte2Acsi", in, result, error);
}

bool Unicode2Utf8(const std::u16string& in, std::string& result, std::string* error) {
  return Wide2Narrow("Unicode2Utf8", in, result, error);
}

bool Utf82Unicode(const std::string& in, std::u16string& result, std::string* error) {
  return Narrow2Wide("Utf82Unicode", in, result, error);
}

std::string Acsi2Utf8(const std::string& in) {
  std::u16string wide;
  std::string out;
  if (!Acsi2WideByte(in, wide) || !Unicode2Utf8(wide, out)) return std::string();
  return out;
}

std::string Utf82Acsi(const std::string& in) {
  std::u16string wide;
  std::string out;
  if (!Utf82Unicode(in, wide) || !WideByte2Acsi(wide, out)) return std::string();
  return out;
}

std::u16string Utf8ToWide(const std::string& in) {
  std::u16string out;
  if (Utf8ToUtf16(in, out) != std::string::npos) return std::u16string();
  return out;
}

std::string WideToUtf8(const std::u16string& in) {
  std::string out;
  if (Utf16ToUtf8(in, out) != std::string::npos) return std::string();
  return out;
}

bool Gbk2Utf8(const std::string& gbk, std::string& utf8) {
  if (IconvConvert("UTF-8", "GB18030", gbk, utf8)) return true;
  utf8.clear();
  return false;
}

bool Utf82Gbk(const std::string& utf8, std::string& gbk) {
  // glibc's iconv would accept some invalid UTF-8 forms; check first.
  if (!IsValidUtf8(utf8.data(), utf8.size()) || !IconvConvert("GB18030", "UTF-8", utf8, gbk)) {
    gbk.clear();
    return false;
  }
  return true;
}

bool IsValidUtf8(const char* data, size_t size, bool allowTruncatedTail) {
  if (!data) return size == 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    char32_t cp = 0;
    int len = DecodeUtf8(bytes, size, i, &cp);
    if (len == -1) return allowTruncatedTail;
    if (len == 0) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

bool IsValidGbk(const char* data, size_t size, bool allowTruncatedTail) {
  if (!data) return size == 0;
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    unsigned char c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c == 0x80 || c == 0xFF) return false;
    if (i + 1 >= size) return allowTruncatedTail;
    unsigned char t = b[i + 1];
    if (t >= 0x30 && t <= 0x39) {
      // GB18030 four-byte form: lead, digit, lead, digit.
      if (i + 2 >= size) return allowTruncatedTail;
      if (b[i + 2] < 0x81 || b[i + 2] > 0xFE) return false;
      if (i + 3 >= size) return allowTruncatedTail;
      if (b[i + 3] < 0x30 || b[i + 3] > 0x39) return false;
      i += 4;
      continue;
    }
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    i += 2;
  }
  return true;
}

size_t Utf8CompletePrefix(const char* data, size_t size) {
  if (!data || size == 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  // Only the last three bytes can belong to an unfinished character.
  size_t start = size > 3 ? size - 3 : 0;
  for (size_t i = size; i > start; --i) {
    unsigned char c = b[i - 1];
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking back
    size_t need = c < 0x80 ? 1 : (c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : (c >= 0xC0 ? 2 : 1)));
    size_t have = size - (i - 1);
    return have >= need ? size : i - 1;
  }
  return size;
}

}  // namespace vl
