#pragma once
// Cuts a text into the segments the synthesis service takes: at most 200
// bytes of the text's own encoding, read in text mode, ending on a character
// boundary and, when the text goes on, preferably after sentence punctuation,
// else after a blank.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "model/codes.h"
#include "text/char_scan.h"
#include "text/shared_file.h"
#include "text/text_decode.h"

namespace vl {

constexpr size_t kSegmentBytes = 200;

class SegmentReader {
 public:
  SegmentReader();
  ~SegmentReader();
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;

  // Reads the file with the given encoding code (0..3); false when the file
  // cannot be opened or the code is unknown.
  bool Open(const std::string& path, TextEncoding textEncoding);
  // Typed text held in memory, always UTF-8.
  bool OpenText(const std::string& utf8);

  // The next segment as UTF-8 (always valid: bytes that are no character
  // become U+FFFD; control characters other than tab and line breaks are
  // removed, so the segment may be empty) and the bytes of the text-mode stream it stands for (CR LF
  // counts 1, the mark 0). False at the end of the text or on a read error.
  bool Next(std::string& utf8Text, int64_t& sourceBytes);

  // Bytes of the file consumed by the segments returned so far, the mark
  // and every CR of a CR LF included: the progress against the file's size.
  int64_t FileOffset() const;
  bool ReadFailed() const { return readFailed_; }

 private:
  void Reset();
  bool Fill();
  bool ReadRaw(uint8_t* buffer, size_t size, size_t& got);
  void Fold(bool atEnd);
  size_t ChooseCut() const;
  bool IsCutPoint(const uint8_t* p, size_t length, char32_t cp) const;

  ReadOnlyFile file_;
  std::string text_;
  size_t textPos_ = 0;
  bool fromText_ = false;
  bool open_ = false;

  TextForm form_ = TextForm::kUtf8;
  std::unique_ptr<GbkDecoder> gbk_;
  std::string raw_;      // read but not yet folded (a CR waiting for its LF)
  std::string pending_;  // folded text not yet returned
  bool rawEnd_ = false;
  bool readFailed_ = false;
  int64_t markBytes_ = 0;
  int64_t consumed_ = 0;           // folded bytes returned so far
  int64_t foldedTotal_ = 0;        // folded bytes produced so far
  std::deque<int64_t> droppedCr_;  // folded offsets of LFs that lost a CR
  int64_t droppedBefore_ = 0;      // CRs dropped inside returned segments
};

}  // namespace vl
