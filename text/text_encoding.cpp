#include "text/text_encoding.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "text/shared_file.h"

namespace vl {
namespace {

// The encoding a byte-order mark names, if the text starts with one.
std::optional<TextEncoding> MarkOf(const uint8_t* p, size_t n) {
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return TextEncoding::kUtf8Mark;
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    return TextEncoding::kUtf16;
  }
  return std::nullopt;
}

// Checks one form over a stream fed in blocks: how many bytes are no
// character of it, and whether any whole non-ASCII character was seen. A
// character cut by a block end is completed by the next block.
class FormCheck {
 public:
  explicit FormCheck(TextForm form) : form_(form) {}

  void Feed(const uint8_t* p, size_t n, bool atEnd) {
    if (!carry_.empty()) {
      // The cut character and the next block's first bytes; once the
      // character is complete the rest of the block is scanned in place.
      std::vector<uint8_t> joined(carry_);
      joined.insert(joined.end(), p, p + std::min<size_t>(n, 8));
      size_t used = Scan(joined.data(), joined.size(), atEnd && n <= 8);
      if (used < carry_.size()) {  // still cut: the block was tiny
        carry_.assign(joined.begin() + static_cast<std::ptrdiff_t>(used), joined.end());
        return;
      }
      size_t skip = used - carry_.size();
      carry_.clear();
      p += skip;
      n -= skip;
    }
    size_t used = Scan(p, n, atEnd);
    carry_.assign(p + used, p + n);
  }

  int64_t errors() const { return errors_; }
  bool nonAscii() const { return nonAscii_; }

 private:
  // Scans whole characters and returns the bytes used; at the end a cut
  // character is an error too.
  size_t Scan(const uint8_t* p, size_t n, bool atEnd) {
    size_t i = 0;
    while (i < n) {
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      ScannedChar c = ScanChar(form_, p + i, n - i);
      if (c.length == 0) {
        if (!atEnd) return i;
        c = Invalid(1);
      }
      if (c.valid) {
        nonAscii_ = true;
      } else {
        ++errors_;
      }
      i += c.length;
    }
    return i;
  }

  TextForm form_;
  std::vector<uint8_t> carry_;
  int64_t errors_ = 0;
  bool nonAscii_ = false;
};

// The decision between the two forms a text without a mark can have.
struct MarklessCheck {
  FormCheck utf8{TextForm::kUtf8};
  FormCheck gbk{TextForm::kGbk};

  void Feed(const uint8_t* p, size_t n, bool atEnd) {
    utf8.Feed(p, n, atEnd);
    gbk.Feed(p, n, atEnd);
  }
  TextEncoding Decide() const {
    if (utf8.errors() == 0 && utf8.nonAscii()) return TextEncoding::kUtf8;
    if (gbk.errors() == 0) return TextEncoding::kAnsi;
    // Neither is clean: the form with fewer bad bytes loses less.
    return gbk.errors() < utf8.errors() ? TextEncoding::kAnsi : TextEncoding::kUtf8;
  }
};

// Counts characters of one stream in text mode; the scan function is a
// template argument so the per-byte loop is inlined for each form.
template <typename Scan>
class StreamCounter {
 public:
  StreamCounter(Scan scan, size_t unit) : scan_(scan), unit_(unit) {}

  // Counts the complete characters of [p, p+n) and returns how many bytes
  // were used; the rest (a cut character) is fed again with the next block.
  size_t Feed(const uint8_t* p, size_t n, bool atEnd) {
    size_t i = 0;
    while (n - i >= unit_) {
      ScannedChar c = scan_(p + i, n - i);
      if (c.length == 0) {
        if (!atEnd) break;
        c = Invalid(unit_);
      }
      Note(c.valid ? c.codePoint : 0xFFFD);
      i += c.length;
    }
    return atEnd ? n : i;
  }

  int64_t count() const { return count_; }

 private:
  void Note(char32_t cp) {
    // CR LF reads as one LF in text mode: the LF after a CR adds nothing.
    if (!(cp == '\n' && lastWasCr_)) ++count_;
    lastWasCr_ = cp == '\r';
  }

  Scan scan_;
  size_t unit_;
  int64_t count_ = 0;
  bool lastWasCr_ = false;
};

// Counts a stream whose first `have` bytes are already in `buf`; reads go
// on in blocks, with a character cut by a block end carried to the next.
template <typename Scan>
int64_t CountStream(ReadOnlyFile& file, std::vector<uint8_t>& buf, size_t have, Scan scan,
                    size_t unit) {
  StreamCounter<Scan> counter(scan, unit);
  bool atEnd = false;
  for (;;) {
    size_t used = counter.Feed(buf.data(), have, atEnd);
    if (atEnd) return counter.count();
    size_t carried = have - used;
    for (size_t k = 0; k < carried; ++k) buf[k] = buf[used + k];
    ssize_t n = file.Read(buf.data() + carried, kCountBlockBytes);
    if (n < 0) return counter.count();
    atEnd = n == 0;
    have = carried + static_cast<size_t>(n);
  }
}

}  // namespace

bool ResolveTextForm(TextEncoding encoding, const uint8_t* head, size_t size, TextForm& form, size_t& markLength) {
  markLength = 0;
  switch (encoding) {
    case TextEncoding::kAnsi: form = TextForm::kGbk; return true;
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Mark:
      form = TextForm::kUtf8;
      if (MarkOf(head, size) == TextEncoding::kUtf8Mark) markLength = 3;
      return true;
    case TextEncoding::kUtf16:
      form = TextForm::kUtf16Le;
      if (size >= 2 && head[0] == 0xFE && head[1] == 0xFF) form = TextForm::kUtf16Be;
      if (MarkOf(head, size) == TextEncoding::kUtf16) markLength = 2;
      return true;
    default:
      return false;
  }
}

TextEncoding DetectTextEncodingOf(const char* data, size_t size) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  if (const auto mark = MarkOf(p, size)) return *mark;
  MarklessCheck check;
  check.Feed(p, size, true);
  return check.Decide();
}

TextEncoding DetectTextEncoding(const std::string& path) {
  ReadOnlyFile file;
  if (!file.Open(path)) return TextEncoding::kUnreadable;
  std::vector<uint8_t> block(kDetectBlockBytes);
  ssize_t n = file.Read(block.data(), block.size());
  if (n < 0) return TextEncoding::kUnreadable;
  if (const auto mark = MarkOf(block.data(), static_cast<size_t>(n))) return *mark;
  // One pass over the whole file: a text may hold nothing but ASCII for
  // megabytes before the character that tells UTF-8 from GBK.
  MarklessCheck check;
  while (n > 0) {
    const size_t got = static_cast<size_t>(n);
    check.Feed(block.data(), got, false);
    n = file.Read(block.data(), block.size());
    if (n < 0) return TextEncoding::kUnreadable;
  }
  check.Feed(nullptr, 0, true);
  return check.Decide();
}

bool HoldsOnlyAscii(const std::string& path) {
  ReadOnlyFile file;
  if (!file.Open(path)) return false;
  std::vector<uint8_t> block(kDetectBlockBytes);
  for (;;) {
    const ssize_t n = file.Read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) return true;
    const auto end = block.begin() + n;
    if (std::any_of(block.begin(), end, [](uint8_t b) { return b >= 0x80; })) return false;
  }
}

int64_t CountTextCharacters(const std::string& path, TextEncoding encoding) {
  ReadOnlyFile file;
  if (!file.Open(path)) return 0;
  std::vector<uint8_t> buf(kCountBlockBytes + 8);
  ssize_t n = file.Read(buf.data(), kCountBlockBytes);
  if (n < 0) return 0;
  TextForm form;
  size_t mark = 0;
  if (!ResolveTextForm(encoding, buf.data(), static_cast<size_t>(n), form, mark)) return 0;
  size_t have = static_cast<size_t>(n) - mark;
  for (size_t k = 0; k < have; ++k) buf[k] = buf[mark + k];
  switch (form) {
    case TextForm::kGbk:
      return CountStream(file, buf, have, ScanGbk, 1);
    case TextForm::kUtf8:
      return CountStream(file, buf, have, ScanUtf8, 1);
    case TextForm::kUtf16Le:
      return CountStream(
          file, buf, have, [](const uint8_t* p, size_t k) { return ScanUtf16(p, k, false); }, 2);
    case TextForm::kUtf16Be:
      return CountStream(
          file, buf, have, [](const uint8_t* p, size_t k) { return ScanUtf16(p, k, true); }, 2);
  }
  return 0;
}

}  // namespace vl
