#pragma once
// Byte fixtures for the text tests, built from UTF-8 literals, and the
// file they are written to.
#include <gtest/gtest.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "tests/common/test_support.h"

namespace vltest {

// UTF-8 to another encoding through iconv (GB18030, UTF-16LE, UTF-16BE).
inline std::string Encode(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(utf8.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(utf8.data());
  size_t srcLeft = utf8.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
  out.resize(out.size() - dstLeft);
  return out;
}

inline std::string Gbk(const std::string& utf8) { return Encode(utf8, "GB18030"); }
inline std::string Utf16Le(const std::string& utf8) { return "\xFF\xFE" + Encode(utf8, "UTF-16LE"); }
inline std::string Utf16Be(const std::string& utf8) { return "\xFE\xFF" + Encode(utf8, "UTF-16BE"); }
inline std::string Utf8Mark(const std::string& utf8) { return "\xEF\xBB\xBF" + utf8; }

inline std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A test with a temporary folder of its own and the path of a file in it
// that the test writes; Base is ::testing::Test or a TestWithParam.
template <typename Base = ::testing::Test>
class WithTextFile : public Base {
 protected:
  TempDir dir;
  const std::string path = dir.file("t.txt");
};

}  // namespace vltest
