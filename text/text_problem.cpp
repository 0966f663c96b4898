#include "text/text_problem.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/char_scan.h"
#include "text/control_characters.h"
#include "text/shared_file.h"
#include "text/text_encoding.h"

namespace vl {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// A few stray bytes in a real text are no verdict; past this many, the
// share of them decides.
constexpr int64_t kFewStrayBytes = 4;

struct TextTally {
  int64_t readable = 0;  // characters that are neither blank nor control
  int64_t stray = 0;     // control characters and bytes that are no character
  int64_t nulAtEven = 0;
  int64_t nulAtOdd = 0;
  int64_t bytes = 0;
};

bool IsBlankCodePoint(char32_t cp) {
  return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\v' || cp == U'\f' || cp == U'\r' ||
         cp == U'\u00A0' || cp == U'\u3000';
}

void Note(TextForm form, const ScannedChar& c, TextTally& t) {
  if (!c.valid) {
    ++t.stray;
    return;
  }
  // GB18030 pairs carry no code point: each is a Chinese character.
  if (form == TextForm::kGbk && c.length > 1) {
    ++t.readable;
    return;
  }
  if (IsStrayControl(c.codePoint)) {
    ++t.stray;
  } else if (!IsBlankCodePoint(c.codePoint)) {
    ++t.readable;
  }
}

// Tallies the characters of [p, p+n); returns the bytes used (a character
// cut by the block end waits for the next block).
size_t TallyBlock(TextForm form, const uint8_t* p, size_t n, bool atEnd, TextTally& t) {
  const size_t unit = UnitSize(form);
  size_t i = 0;
  while (n - i >= unit) {
    ScannedChar c = ScanChar(form, p + i, n - i);
    if (c.length == 0) {
      if (!atEnd) return i;
      c = Invalid(unit);
    }
    Note(form, c, t);
    i += c.length;
  }
  return atEnd ? n : i;
}

void CountNuls(const uint8_t* p, size_t n, int64_t offset, TextTally& t) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) continue;
    if ((offset + static_cast<int64_t>(i)) % 2 == 0) {
      ++t.nulAtEven;
    } else {
      ++t.nulAtOdd;
    }
  }
}

// ASCII text in UTF-16 has a NUL in every other byte and almost none in
// the bytes between.
bool LooksLikeMarklessUtf16(const TextTally& t) {
  const int64_t most = std::max(t.nulAtEven, t.nulAtOdd);
  const int64_t least = std::min(t.nulAtEven, t.nulAtOdd);
  return t.bytes >= 4 && most * 10 >= (t.bytes / 2) * 3 && least * 8 <= most;
}

}  // namespace

std::string TextProblemOf(const std::string& path, TextEncoding encoding) {
  ReadOnlyFile file;
  if (!file.Open(path)) return "";
  std::vector<uint8_t> buf(kBlockBytes + 8);
  ssize_t n = file.Read(buf.data(), kBlockBytes);
  if (n < 0) return "";
  TextForm form;
  size_t mark = 0;
  if (!ResolveTextForm(encoding, buf.data(), static_cast<size_t>(n), form, mark)) return "";
  const bool eightBit = UnitSize(form) == 1;
  TextTally tally;
  int64_t offset = static_cast<int64_t>(mark);
  size_t have = static_cast<size_t>(n) - mark;
  std::copy(buf.begin() + static_cast<std::ptrdiff_t>(mark), buf.begin() + n, buf.begin());
  bool atEnd = have == 0;
  for (;;) {
    size_t used = TallyBlock(form, buf.data(), have, atEnd, tally);
    if (eightBit) CountNuls(buf.data(), used, offset, tally);
    offset += static_cast<int64_t>(used);
    if (atEnd) break;
    const size_t carried = have - used;
    std::copy(buf.begin() + static_cast<std::ptrdiff_t>(used),
              buf.begin() + static_cast<std::ptrdiff_t>(have), buf.begin());
    n = file.Read(buf.data() + carried, kBlockBytes);
    if (n < 0) return "";
    atEnd = n == 0;
    have = carried + static_cast<size_t>(n);
  }
  tally.bytes = offset - static_cast<int64_t>(mark);
  if (eightBit && LooksLikeMarklessUtf16(tally)) return kUtf16WithoutMark;
  if (tally.readable == 0 && tally.stray > 0) return kNoReadableText;
  if (tally.stray > kFewStrayBytes && tally.stray * 4 > tally.readable) return kNoReadableText;
  return "";
}

}  // namespace vl
