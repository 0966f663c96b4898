#include "text/segment_reader.h"

#include <cstring>

#include "text/control_characters.h"
#include "text/text_encoding.h"

namespace vl {
namespace {

constexpr size_t kReadChunk = 4096;
// Enough folded text to see a full segment and the character after it.
constexpr size_t kLookahead = kSegmentBytes + 8;

// GB18030 bytes of 。！？；，
bool IsGbkPunct(const uint8_t* p) {
  static const uint8_t kMarks[][2] = {
      {0xA1, 0xA3}, {0xA3, 0xA1}, {0xA3, 0xBF}, {0xA3, 0xBB}, {0xA3, 0xAC}};
  for (const auto& m : kMarks) {
    if (p[0] == m[0] && p[1] == m[1]) return true;
  }
  return false;
}

// A blank between words: cutting after it keeps words whole.
bool IsBlank(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == U'\u3000'; }

bool IsUnicodePunct(char32_t cp) {
  switch (cp) {
    case U'\n': case U'.': case U'!': case U'?': case U';':
    case U'\u3002': case U'\uFF01': case U'\uFF1F': case U'\uFF1B': case U'\uFF0C':
      return true;
    default:
      return false;
  }
}

}  // namespace

SegmentReader::SegmentReader() = default;
SegmentReader::~SegmentReader() = default;

// Forgets everything of a text read before, so one reader can be opened again.
void SegmentReader::Reset() {
  file_.Close();
  text_.clear();
  textPos_ = 0;
  fromText_ = false;
  open_ = false;
  form_ = TextForm::kUtf8;
  gbk_.reset();
  raw_.clear();
  pending_.clear();
  rawEnd_ = false;
  readFailed_ = false;
  markBytes_ = 0;
  consumed_ = 0;
  foldedTotal_ = 0;
  droppedCr_.clear();
  droppedBefore_ = 0;
}

bool SegmentReader::Open(const std::string& path, TextEncoding textEncoding) {
  Reset();
  if (!file_.Open(path)) return false;
  uint8_t head[4];
  size_t got = 0;
  if (!ReadRaw(head, sizeof head, got)) return false;
  size_t mark = 0;
  if (!ResolveTextForm(textEncoding, head, got, form_, mark)) return false;
  markBytes_ = static_cast<int64_t>(mark);
  raw_.assign(reinterpret_cast<const char*>(head) + mark, got - mark);
  if (form_ == TextForm::kGbk) gbk_ = std::make_unique<GbkDecoder>();
  open_ = true;
  return true;
}

bool SegmentReader::OpenText(const std::string& utf8) {
  Reset();
  fromText_ = true;
  text_ = utf8;
  size_t mark = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  textPos_ = mark;
  markBytes_ = static_cast<int64_t>(mark);
  open_ = true;
  return true;
}

bool SegmentReader::ReadRaw(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  if (fromText_) {
    got = std::min(size, text_.size() - textPos_);
    std::memcpy(buffer, text_.data() + textPos_, got);
    textPos_ += got;
    return true;
  }
  ssize_t n = file_.Read(buffer, size);
  if (n < 0) {
    readFailed_ = true;
    return false;
  }
  got = static_cast<size_t>(n);
  return true;
}

// Moves raw bytes into pending_, turning each CR LF into LF. A CR (or a cut
// code unit) at the end of the raw bytes waits for the next read.
void SegmentReader::Fold(bool atEnd) {
  size_t unit = UnitSize(form_);
  auto unitAt = [&](size_t i) -> char16_t {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(raw_.data()) + i;
    if (unit == 1) return p[0];
    return Utf16Unit(p, form_ == TextForm::kUtf16Be);
  };
  size_t i = 0;
  while (raw_.size() - i >= unit) {
    char16_t u = unitAt(i);
    if (u == '\r') {
      if (raw_.size() - i < 2 * unit) {
        if (!atEnd) break;
      } else if (unitAt(i + unit) == '\n') {
        droppedCr_.push_back(foldedTotal_);  // offset of the LF that follows
        i += unit;
        continue;
      }
    }
    pending_.append(raw_, i, unit);
    foldedTotal_ += static_cast<int64_t>(unit);
    i += unit;
  }
  if (atEnd) i = raw_.size();  // a lone odd byte of UTF-16 is no character
  raw_.erase(0, i);
}

bool SegmentReader::Fill() {
  while (pending_.size() < kLookahead && !rawEnd_) {
    uint8_t chunk[kReadChunk];
    size_t got = 0;
    if (!ReadRaw(chunk, sizeof chunk, got)) return false;
    if (got == 0) rawEnd_ = true;
    raw_.append(reinterpret_cast<const char*>(chunk), got);
    Fold(rawEnd_);
  }
  return true;
}

bool SegmentReader::IsCutPoint(const uint8_t* p, size_t length, char32_t cp) const {
  if (form_ == TextForm::kGbk) return length == 2 ? IsGbkPunct(p) : IsUnicodePunct(cp);
  return IsUnicodePunct(cp);
}

// The length of the next segment in pending_: everything when the rest
// fits, else the end of the last punctuation mark within the limit, else
// the end of the last blank within it (a word is never cut in two), else
// the last character boundary within it.
size_t SegmentReader::ChooseCut() const {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pending_.data());
  size_t n = pending_.size();
  if (rawEnd_ && n <= kSegmentBytes) return n;
  size_t boundary = 0;
  size_t punct = 0;
  size_t blank = 0;
  while (boundary < n) {
    ScannedChar c = rawEnd_ ? ScanCharAtEnd(form_, p + boundary, n - boundary)
                            : ScanChar(form_, p + boundary, n - boundary);
    if (c.length == 0 || boundary + c.length > kSegmentBytes) break;
    if (c.valid && IsCutPoint(p + boundary, c.length, c.codePoint)) punct = boundary + c.length;
    if (c.valid && IsBlank(c.codePoint)) blank = boundary + c.length;
    boundary += c.length;
  }
  if (boundary == 0) boundary = std::min(n, UnitSize(form_));  // never stall
  if (punct > 0) return punct;
  return blank > 0 ? blank : boundary;
}

bool SegmentReader::Next(std::string& utf8Text, int64_t& sourceBytes) {
  utf8Text.clear();
  sourceBytes = 0;
  if (!open_ || !Fill() || pending_.empty()) return false;
  size_t cut = ChooseCut();
  DecodeToUtf8(form_, reinterpret_cast<const uint8_t*>(pending_.data()), cut, true, utf8Text,
               gbk_.get());
  DropStrayControls(utf8Text);
  pending_.erase(0, cut);
  consumed_ += static_cast<int64_t>(cut);
  while (!droppedCr_.empty() && droppedCr_.front() < consumed_) {
    droppedCr_.pop_front();
    ++droppedBefore_;
  }
  sourceBytes = static_cast<int64_t>(cut);
  return true;
}

int64_t SegmentReader::FileOffset() const {
  return markBytes_ + consumed_ + droppedBefore_ * static_cast<int64_t>(UnitSize(form_));
}

}  // namespace vl
