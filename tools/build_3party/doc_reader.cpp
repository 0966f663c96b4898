/*
 * Extracts the main text of a Word 97-2003 file from its OLE2 container. ReadDocText loads the
 * WordDocument stream, and ParseFib takes from its header the flags, the text length and the table
 * offsets; the flags then decide which table stream to load. ParsePieces turns the piece table
 * there into character ranges with byte offsets, and RowEnds collects the offsets where table rows
 * end. ExtractText walks the pieces and feeds each character, with the offset just past it, to a
 * TextSink that builds UTF-8. The caller's text is replaced only once the whole walk has
 * succeeded.
 */
#include "tools/build_3party/doc_reader.h"

#include <algorithm>
#include <vector>

#include "text/text_decode.h"
#include "tools/build_3party/doc_format.h"
#include "tools/build_3party/gsf_handles.h"
#include "tools/build_3party/le_bytes.h"
#include "tools/build_3party/limits.h"

namespace b3p {
namespace {

// Code points of cp1252's 0x80..0x9F; the rest of a compressed piece is
// Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromCp1252(uint8_t b) {
  // 0x93 becomes U+201C through the table; 0xE9 stays U+00E9.
  return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
}

bool ReadStream(GsfInfile* ole, const char* name, std::string& data, std::string& why) {
  GsfPtr<GsfInput> in(gsf_infile_child_by_name(ole, name));
  if (!in) {
    why = std::string("the document has no ") + name + " stream";
    return false;
  }
  gsf_off_t size = gsf_input_size(in.get());
  // Checked before the resize, so a false size in the file cannot cause a huge allocation.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxDocStreamBytes) {
    why = "the document is larger than the limit";
    return false;
  }
  data.resize(static_cast<size_t>(size));
  if (size > 0 && !gsf_input_read(in.get(), data.size(), reinterpret_cast<guint8*>(&data[0]))) {
    why = "the document is truncated";
    return false;
  }
  return true;
}

// The parts of the FIB the reader needs, with every offset checked against
// the stream's real size.
struct Fib {
  uint16_t flags = 0;
  // Length of the main text in characters. Positions from here on belong to other parts, such as
  // footnotes and headers, and ExtractText drops them.
  uint32_t ccpText = 0;
  // Offset and byte length of the piece table's block in the table stream; the next pair locates
  // the index of paragraph property pages.
  uint32_t fcClx = 0, lcbClx = 0;
  uint32_t fcPapx = 0, lcbPapx = 0;
};

bool ParseFib(const std::string& wd, Fib& fib, std::string& why) {
  auto truncated = [&why]() {
    why = "the document is truncated";
    return false;
  };
  // The extra 2 bytes cover csw, which is read below without a further check.
  if (wd.size() < kFibBaseSize + 2 || Get16(wd, 0) != kWordIdent) {
    why = "not a Word document";
    return false;
  }
  uint16_t nFib = Get16(wd, 2);
  fib.flags = Get16(wd, kFibFlags);
  if (fib.flags & (kFlagEncrypted | kFlagObfuscated)) {
    why = "the document is encrypted";
    return false;
  }
  if (nFib < 0x00C0) {
    why = "Word documents older than Word 97 are not supported";
    return false;
  }
  // csw 16-bit words, cslw 32-bit words, then cbRgFcLcb (fc, lcb) pairs.
  size_t at = kFibBaseSize + 2 + Get16(wd, kFibBaseSize) * 2;
  // The arrays have variable lengths, so each count locates the next. With csw 14 and cslw 22, at
  // is 0x3E here and 0x98 after the 32-bit fields, which puts blob at 0x9A.
  if (at + 2 > wd.size()) return truncated();
  size_t cslw = Get16(wd, at);
  size_t lw = at + 2;
  at = lw + cslw * 4;
  if (cslw <= kLwCcpText || at + 2 > wd.size()) return truncated();
  fib.ccpText = Get32(wd, lw + kLwCcpText * 4);
  size_t cbRgFcLcb = Get16(wd, at);
  size_t blob = at + 2;
  // Having more than kFcClx pairs also guarantees the kFcPlcfBtePapx pair, whose index is lower.
  if (cbRgFcLcb <= kFcClx || blob + cbRgFcLcb * 8 > wd.size()) return truncated();
  fib.fcClx = Get32(wd, blob + kFcClx * 8);
  fib.lcbClx = Get32(wd, blob + kFcClx * 8 + 4);
  fib.fcPapx = Get32(wd, blob + kFcPlcfBtePapx * 8);
  fib.lcbPapx = Get32(wd, blob + kFcPlcfBtePapx * 8 + 4);
  return true;
}

// Characters [cpStart, cpEnd) stored in one run: one cp1252 byte each when compressed, otherwise
// one UTF-16 unit each.
struct Piece {
  uint32_t cpStart, cpEnd;
  uint32_t fc;  // byte offset in WordDocument
  bool compressed;
};

bool ParsePieces(const std::string& table, const Fib& fib, std::vector<Piece>& pieces,
                 std::string& why) {
  // Set up front so that each early return carries it; cleared on success.
  why = "the document's piece table is damaged";
  // Summed in 64 bits, since two 32-bit values from the file could wrap and pass the check.
  if (static_cast<uint64_t>(fib.fcClx) + fib.lcbClx > table.size() || fib.lcbClx == 0) return false;
  size_t at = fib.fcClx;
  size_t end = at + fib.lcbClx;
  while (at < end) {
    uint8_t clxt = static_cast<uint8_t>(table[at]);
    if (clxt == 0x01) {  // property modifiers: not needed for the text
      if (at + 3 > end) return false;
      at += 3 + Get16(table, at + 1);
      continue;
    }
    if (clxt != 0x02 || at + 5 > end) return false;
    uint32_t lcb = Get32(table, at + 1);
    size_t plc = at + 5;
    // n pieces take n + 1 positions of 4 bytes and n records of 8, so lcb is 12n + 4: 16 for one
    // piece, 28 for two. The lower bound comes first so that lcb - 4 cannot wrap.
    if (lcb < 16 || (lcb - 4) % 12 != 0 || plc + lcb > end) return false;
    size_t n = (lcb - 4) / 12;
    size_t pcd = plc + 4 * (n + 1);
    for (size_t i = 0; i < n; ++i) {
      uint32_t fcRaw = Get32(table, pcd + i * 8 + 2);
      Piece p;
      p.cpStart = Get32(table, plc + i * 4);
      p.cpEnd = Get32(table, plc + (i + 1) * 4);
      // Bit 30 marks one-byte text, whose offset is stored doubled: a raw value of 0x40000800
      // means byte 0x400.
      p.compressed = (fcRaw & 0x40000000u) != 0;
      p.fc = fcRaw & 0x3FFFFFFFu;
      if (p.compressed) p.fc /= 2;
      pieces.push_back(p);
    }
    why.clear();
    return true;
  }
  return false;
}

// Operand size of a paragraph property (sprm) from its spra bits.
size_t SprmOperandSize(const std::string& b, size_t at, size_t end, uint16_t sprm) {
  switch (sprm >> 13) {
    case 0: case 1: return 1;
    case 2: case 4: case 5: return 2;
    case 3: return 4;
    case 7: return 3;
    default:
      if (sprm == 0xD608 || sprm == 0xD606) {  // table definitions: 16-bit size
        // The stored count is one more than the bytes that follow it, so count + 1 takes in its
        // own two bytes: 10 means 9 bytes after it and a size of 11.
        return at + 2 <= end ? Get16(b, at) + 1 : end - at;
      }
      return at < end ? static_cast<uint8_t>(b[at]) + 1 : 0;
  }
}

// True when the paragraph properties mark a table row's end.
bool IsRowEnd(const std::string& b, size_t at, size_t end) {
  at += 2;  // istd
  while (at + 2 <= end) {
    uint16_t sprm = Get16(b, at);
    at += 2;
    size_t size = SprmOperandSize(b, at, end, sprm);
    // Both codes have spra 1, a one-byte operand, so b[at] is the whole value; zero means the
    // property is switched off.
    if ((sprm == 0x2417 || sprm == 0x244B) && at < end && b[at] != 0) return true;
    // A damaged size may carry at past end; the loop condition then stops the scan.
    at += size;
  }
  return false;
}

// The file offsets just past every row-end mark, from the paragraph
// property pages (FKPs). Damaged pages are skipped: they only cost layout.
std::vector<uint32_t> RowEnds(const std::string& wd, const std::string& table, const Fib& fib) {
  std::vector<uint32_t> ends;
  // n pages take n + 1 file offsets and n page numbers of 4 bytes each, hence 8n + 4.
  if (fib.lcbPapx < 12 || (fib.lcbPapx - 4) % 8 != 0) return ends;
  if (static_cast<uint64_t>(fib.fcPapx) + fib.lcbPapx > table.size()) return ends;
  size_t n = (fib.lcbPapx - 4) / 8;
  for (size_t i = 0; i < n; ++i) {
    uint64_t page = static_cast<uint64_t>(Get32(table, fib.fcPapx + 4 * (n + 1) + 4 * i) & 0x3FFFFF) * 512;
    if (page + 512 > wd.size()) continue;
    std::string fkp = wd.substr(static_cast<size_t>(page), 512);
    size_t cpara = static_cast<uint8_t>(fkp[511]);
    // The offsets and the 13-byte entries must stay clear of the count in byte 511: 29 paragraphs
    // end at 497, while 30 would need 514.
    if (4 * (cpara + 1) + 13 * cpara > 511) continue;
    for (size_t k = 0; k < cpara; ++k) {
      // The entry's first byte counts 2-byte words, so 253 points to byte 506. Zero means the
      // paragraph has no properties of its own.
      size_t off = static_cast<size_t>(static_cast<uint8_t>(fkp[4 * (cpara + 1) + 13 * k])) * 2;
      if (off == 0 || off >= 511) continue;
      size_t cb = static_cast<uint8_t>(fkp[off]);
      // A non-zero cb covers 2 * cb - 1 bytes, so 5 means 9. For cb 0 this len wraps, but the
      // branch below replaces it with the word count from the next byte.
      size_t start = off + 1, len = 2 * cb - 1;
      if (cb == 0) {
        start = off + 2;
        len = 2 * static_cast<size_t>(static_cast<uint8_t>(fkp[off + 1]));
      }
      if (start + len > 511) continue;
      if (IsRowEnd(fkp, start, start + len)) ends.push_back(Get32(fkp, 4 * (k + 1)));
    }
  }
  // TextSink looks offsets up with binary_search, which needs them sorted.
  std::sort(ends.begin(), ends.end());
  return ends;
}

// Turns the document's characters into plain text, one at a time.
class TextSink {
 public:
  // Both arguments are kept by reference and must outlive the sink.
  TextSink(std::string& out, const std::vector<uint32_t>& rowEnds) : out_(out), rowEnds_(rowEnds) {}

  // fcNext is the stream offset just past c, the same measure RowEnds collects, so a cell mark can
  // be told from a row end.
  void Put(char16_t c, uint32_t fcNext) {
    if (c == kCharFieldBegin || c == kCharFieldSeparator || c == kCharFieldEnd) {
      Field(c);
      return;
    }
    if (codeDepth_ > 0) return;  // inside a field code
    switch (c) {
      case kCharParagraph: case kCharLineBreak: case kCharPageBreak: case kCharColumnBreak:
        Unit('\n');
        return;
      case kCharCellMark:
        if (std::binary_search(rowEnds_.begin(), rowEnds_.end(), fcNext)) {
          // The last cell has already written a tab. Cells a and b give "a\tb\t", and the row mark
          // turns that into "a\tb\n".
          if (!out_.empty() && out_.back() == '\t') out_.pop_back();
          Unit('\n');
        } else {
          Unit('\t');
        }
        return;
      case kCharTab: Unit('\t'); return;
      case kCharNonBreakingHyphen: Unit('-'); return;
      case 0x00A0: Unit(' '); return;
      default:
        if (c < 0x20) return;  // pictures, note marks and other anchors
        Unit(c);
    }
  }

  void Finish() {
    if (highSurrogate_) vl::AppendUtf8(out_, 0xFFFD);
    highSurrogate_ = 0;
  }

 private:
  // Fields nest; each is in its code part until its separator. Only the
  // count of code parts is needed to know whether a character is shown.
  void Field(char16_t c) {
    if (c == kCharFieldBegin) {
      fields_.push_back(true);
      ++codeDepth_;
    } else if (c == kCharFieldSeparator) {
      // Only the first separator ends the code part; a repeated one must not lower codeDepth_
      // again.
      if (!fields_.empty() && fields_.back()) {
        fields_.back() = false;
        --codeDepth_;
      }
    } else if (!fields_.empty()) {
      // A field without a separator is still in its code part when it ends, so its count is given
      // back here.
      if (fields_.back()) --codeDepth_;
      fields_.pop_back();
    }
  }

  void Unit(char16_t u) {
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (highSurrogate_) vl::AppendUtf8(out_, 0xFFFD);
      highSurrogate_ = u;
      return;
    }
    // Joins a surrogate pair: D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (u >= 0xDC00 && u <= 0xDFFF && highSurrogate_) {
      vl::AppendUtf8(out_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (u - 0xDC00));
      highSurrogate_ = 0;
      return;
    }
    // Any other unit leaves a waiting high surrogate without its partner, so U+FFFD is written for
    // it first.
    Finish();
    vl::AppendUtf8(out_, u);
  }

  std::string& out_;
  const std::vector<uint32_t>& rowEnds_;
  std::vector<bool> fields_;  // per open field: still in its code part
  // Equals the number of true entries in fields_; text is shown only at zero, so a result nested
  // in an outer field's code stays hidden.
  size_t codeDepth_ = 0;
  char16_t highSurrogate_ = 0;
};

bool ExtractText(const std::string& wd, const std::vector<Piece>& pieces, const Fib& fib,
                 const std::vector<uint32_t>& rowEnds, std::string& utf8, std::string& why) {
  // Every character of a real document has its own bytes in the stream, so
  // more characters than stream bytes means pieces that repeat each other.
  uint64_t total = 0;
  uint32_t lastEnd = 0;
  for (const Piece& p : pieces) {
    // Pieces must rise without overlapping; gaps between them are accepted.
    if (p.cpEnd < p.cpStart || p.cpStart < lastEnd) {
      why = "the document's piece table is damaged";
      return false;
    }
    lastEnd = p.cpEnd;
    if (p.cpStart < fib.ccpText) total += std::min(p.cpEnd, fib.ccpText) - p.cpStart;
  }
  if (total > wd.size()) {
    why = "the document's piece table is damaged";
    return false;
  }
  std::string out;
  TextSink sink(out, rowEnds);
  for (const Piece& p : pieces) {
    uint32_t start = p.cpStart;
    uint32_t end = std::min(p.cpEnd, fib.ccpText);
    if (end <= start) continue;
    uint64_t count = end - start;
    uint64_t width = p.compressed ? 1 : 2;
    // count and width are 64-bit, so the sum cannot wrap before it is compared with the stream
    // size.
    if (p.fc + count * width > wd.size()) {
      why = "the document is truncated";
      return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
      size_t at = static_cast<size_t>(p.fc + i * width);
      char16_t c = p.compressed ? FromCp1252(static_cast<uint8_t>(wd[at])) : Get16(wd, at);
      sink.Put(c, static_cast<uint32_t>(at + width));
    }
  }
  sink.Finish();
  utf8.swap(out);
  return true;
}

}  // namespace

bool ReadDocText(const std::string& path, std::string& utf8, std::string& why) {
  GErrorHolder err;
  GsfPtr<GsfInput> file(gsf_input_stdio_new(path.c_str(), err.out()));
  if (!file) {
    why = "the document cannot be opened";
    return false;
  }
  GErrorHolder oleErr;
  GsfPtr<GsfInfile> ole(gsf_infile_msole_new(file.get(), oleErr.out()));
  if (!ole) {
    why = "not a Word document or damaged";
    return false;
  }
  // A password-protected docx is also an OLE2 container and keeps its contents in this stream.
  GsfPtr<GsfInput> encrypted(gsf_infile_child_by_name(ole.get(), "EncryptedPackage"));
  if (encrypted) {
    why = "the document is encrypted";
    return false;
  }
  std::string wd, table;
  if (!ReadStream(ole.get(), "WordDocument", wd, why)) {
    // Matches the wording ReadStream builds for a missing stream; changing that message there
    // would silently disable this replacement.
    if (why.find("no WordDocument") != std::string::npos) why = "not a Word document";
    return false;
  }
  Fib fib;
  if (!ParseFib(wd, fib, why)) return false;
  if (!ReadStream(ole.get(), (fib.flags & kFlagWhichTable) ? "1Table" : "0Table", table, why)) {
    return false;
  }
  std::vector<Piece> pieces;
  if (!ParsePieces(table, fib, pieces, why)) return false;
  return ExtractText(wd, pieces, fib, RowEnds(wd, table, fib), utf8, why);
}

}  // namespace b3p
