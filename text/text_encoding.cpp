#include "text/text_encoding.h"

#include <vector>

#include "text/shared_file.h"

namespace vl {
namespace {

int MarkOf(const uint8_t* p, size_t n) {
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return kEncodingUtf8Mark;
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    return kEncodingUtf16;
  }
  return -1;
}

// True when every character of the sample is valid in `form`; a character
// cut by the sample's end is accepted unless the sample is the whole text.
bool SampleIsValid(TextForm form, const uint8_t* p, size_t n, bool complete, bool* nonAscii) {
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    ScannedChar c = ScanChar(form, p + i, n - i);
    if (c.length == 0) return !complete;
    if (!c.valid) return false;
    // Only a whole character counts as evidence: a lone lead byte cut by
    // the sample's end says nothing about the encoding.
    if (nonAscii) *nonAscii = true;
    i += c.length;
  }
  return true;
}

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

bool ResolveTextForm(int encoding, const uint8_t* head, size_t size, TextForm& form,
                     size_t& markLength) {
  markLength = 0;
  switch (encoding) {
    case kEncodingAnsi:
      form = TextForm::kGbk;
      return true;
    case kEncodingUtf8:
    case kEncodingUtf8Mark:
      form = TextForm::kUtf8;
      if (MarkOf(head, size) == kEncodingUtf8Mark) markLength = 3;
      return true;
    case kEncodingUtf16:
      form = TextForm::kUtf16Le;
      if (size >= 2 && head[0] == 0xFE && head[1] == 0xFF) form = TextForm::kUtf16Be;
      if (MarkOf(head, size) == kEncodingUtf16) markLength = 2;
      return true;
    default:
      return false;
  }
}

int DetectTextEncodingOf(const char* data, size_t size, bool complete) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  int mark = MarkOf(p, size);
  if (mark >= 0) return mark;
  bool nonAscii = false;
  if (SampleIsValid(TextForm::kUtf8, p, size, complete, &nonAscii) && nonAscii) {
    return kEncodingUtf8;
  }
  if (SampleIsValid(TextForm::kGbk, p, size, complete, nullptr)) return kEncodingAnsi;
  return kEncodingUtf8;
}

int DetectTextEncoding(const std::string& path) {
  ReadOnlyFile file;
  if (!file.Open(path)) return kEncodingUnreadable;
  // A few bytes past the sample complete a character that the sample's end
  // would cut; one more tells whether the file ends inside the sample.
  constexpr size_t kTail = 4;
  std::vector<char> sample(kDetectSampleBytes + kTail + 1);
  ssize_t n = file.Read(sample.data(), sample.size());
  if (n < 0) return kEncodingUnreadable;
  bool complete = static_cast<size_t>(n) <= kDetectSampleBytes + kTail;
  size_t size = complete ? static_cast<size_t>(n) : kDetectSampleBytes + kTail;
  return DetectTextEncodingOf(sample.data(), size, complete);
}

int64_t CountTextCharacters(const std::string& path, int encoding) {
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
