#include "tools/build_3party/doc_writer.h"

#include <gsf/gsf-outfile-msole.h>

#include <cstdint>
#include <vector>

#include "text/char_scan.h"
#include "tools/build_3party/doc_format.h"
#include "tools/build_3party/gsf_handles.h"
#include "tools/build_3party/le_bytes.h"

namespace b3p {
namespace {

constexpr size_t kPage = 512;
constexpr uint32_t kTextStart = 0x400;  // the FIB ends at 0x384
constexpr size_t kFibSize = 0x384;
constexpr size_t kMinWordStream = 4096;  // keep WordDocument out of the mini stream
// Paragraph entries per property page: 4-byte limits, 13-byte BX entries,
// the shared property record at 506 and the count in the last byte.
constexpr size_t kParasPerFkp = 29;
constexpr size_t kSharedPapx = 506;

// Word's class id for its documents, as stored in the compound file.
const guint8 kWordClassId[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void PadTo(std::string& b, size_t size) {
  if (b.size() < size) b.resize(size, '\0');
}

void AlignTo(std::string& b, size_t unit) { PadTo(b, (b.size() + unit - 1) / unit * unit); }

// The stylesheet: a header and one paragraph style, "Normal".
std::string Stylesheet() {
  std::string s;
  Append16(s, 20);      // cbStshi
  Append16(s, 1);       // cstd
  Append16(s, 0x000A);  // cbSTDBaseInFile
  Append16(s, 0x0001);  // fStdStylenamesWritten
  Append16(s, 0x005B);  // stiMaxWhenSaved
  Append16(s, 0);       // istdMaxFixedWhenSaved
  Append16(s, 0);       // nVerBuiltInNamesWhenSaved
  Append16(s, 0);       // ftcAsci
  Append16(s, 0);       // ftcFE
  Append16(s, 0);       // ftcOther
  Append16(s, 0);       // ftcBi
  std::string std;
  Append16(std, 0x0000);                  // sti 0 (Normal)
  Append16(std, 1 | (0x0FFF << 4));       // paragraph style, no base
  Append16(std, 2 | (0 << 4));            // two UPX, next style Normal
  Append16(std, 32);                      // bchUpe
  Append16(std, 0);                       // grfstd
  const char16_t name[] = u"Normal";
  Append16(std, 6);
  for (int i = 0; i < 6; ++i) Append16(std, name[i]);
  Append16(std, 0);
  Append16(std, 2);  // paragraph UPX: istd only
  Append16(std, 0);
  Append16(std, 0);  // character UPX: empty
  Append16(s, static_cast<uint32_t>(std.size()));
  s += std;
  return s;
}

// One character property page: the whole text in one run with default
// properties.
std::string CharacterPage(uint32_t fcFirst, uint32_t fcLim) {
  std::string fkp(kPage, '\0');
  Put32(fkp, 0, fcFirst);
  Put32(fkp, 4, fcLim);
  fkp[8] = 0;  // no CHPX: default properties
  fkp[511] = 1;
  return fkp;
}

// A paragraph property page for paragraphs [first, last) given their limits.
std::string ParagraphPage(const std::vector<uint32_t>& limits, size_t first, size_t last,
                          uint32_t fcStart) {
  std::string fkp(kPage, '\0');
  size_t count = last - first;
  Put32(fkp, 0, fcStart);
  for (size_t k = 0; k < count; ++k) Put32(fkp, 4 * (k + 1), limits[first + k]);
  size_t bx = 4 * (count + 1);
  for (size_t k = 0; k < count; ++k) fkp[bx + 13 * k] = static_cast<char>(kSharedPapx / 2);
  fkp[kSharedPapx] = 0;      // cb 0: the size follows
  fkp[kSharedPapx + 1] = 1;  // two bytes: istd 0, no properties
  fkp[511] = static_cast<char>(count);
  return fkp;
}

void PutFcLcb(std::string& wd, size_t index, uint32_t fc, uint32_t lcb) {
  const size_t blob = 0x9A;
  Put32(wd, blob + index * 8, fc);
  Put32(wd, blob + index * 8 + 4, lcb);
}

void PutLw(std::string& wd, size_t index, uint32_t v) { Put32(wd, 0x40 + index * 4, v); }

// The FIB of a Word 97 document whose table stream is "1Table".
void WriteFibBase(std::string& wd, uint32_t fcMac) {
  Put16(wd, 0x00, kWordIdent);
  Put16(wd, 0x02, kNFibWord97);
  Put16(wd, 0x06, 0x0804);  // lid: Chinese (PRC)
  Put16(wd, kFibFlags, kFlagExtChar | kFlagWhichTable);
  Put16(wd, 0x0C, 0x00BF);  // nFibBack
  Put32(wd, 0x18, kTextStart);  // old fcMin / fcMac, still read by some tools
  Put32(wd, 0x1C, fcMac);
  Put16(wd, 0x20, 14);    // csw
  Put16(wd, 0x3E, 22);    // cslw
  Put16(wd, 0x98, 0x5D);  // cbRgFcLcb
  Put16(wd, 0x382, 0);    // cswNew
}

bool WriteStream(GsfOutfile* ole, const char* name, const std::string& data) {
  GsfPtr<GsfOutput> child(gsf_outfile_new_child(ole, name, FALSE));
  if (!child) return false;
  bool ok = gsf_output_write(child.get(), data.size(), reinterpret_cast<const guint8*>(data.data()));
  return gsf_output_close(child.get()) && ok;
}

}  // namespace

std::u16string TextToDocChars(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size() + 1);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    vl::ScannedChar c = vl::ScanUtf8(p + i, n - i);
    if (c.length == 0) c = vl::Invalid(1);
    i += c.length;
    char32_t cp = c.valid ? c.codePoint : 0xFFFD;
    if (cp == '\n') {
      out.push_back(kCharParagraph);
    } else if (cp == '\t') {
      out.push_back(kCharTab);
    } else if (cp < 0x20 || cp == 0x7F) {
      continue;
    } else if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  if (out.empty() || out.back() != kCharParagraph) out.push_back(kCharParagraph);
  return out;
}

namespace {

// Where the parts of the table stream landed, for the FIB.
struct TableLayout {
  uint32_t lcbStsh = 0;
  uint32_t fcChpx = 0;
  uint32_t fcPapx = 0, lcbPapx = 0;
  uint32_t fcClx = 0, lcbClx = 0;
};

struct DocStreams {
  std::string wd;     // WordDocument: FIB, text, property pages
  std::string table;  // 1Table: stylesheet, bin tables, piece table
};

// Appends one paragraph property page per kParasPerFkp paragraphs and
// returns their bin table (first fc of each page, the end, page numbers).
std::string AppendParagraphPages(std::string& wd, const std::vector<uint32_t>& limits,
                                 uint32_t fcLim, uint32_t& firstPage, uint32_t& pages) {
  std::vector<uint32_t> firstFcs;
  firstPage = static_cast<uint32_t>(wd.size() / kPage);
  for (size_t first = 0; first < limits.size(); first += kParasPerFkp) {
    size_t last = std::min(limits.size(), first + kParasPerFkp);
    uint32_t fcStart = first == 0 ? kTextStart : limits[first - 1];
    firstFcs.push_back(fcStart);
    wd += ParagraphPage(limits, first, last, fcStart);
  }
  pages = static_cast<uint32_t>(firstFcs.size());
  std::string plc;
  for (uint32_t fc : firstFcs) Append32(plc, fc);
  Append32(plc, fcLim);
  for (uint32_t k = 0; k < pages; ++k) Append32(plc, firstPage + k);
  return plc;
}

TableLayout BuildTable(std::string& table, uint32_t ccp, uint32_t chpxPage,
                       const std::string& plcPapx) {
  TableLayout t;
  table = Stylesheet();
  t.lcbStsh = static_cast<uint32_t>(table.size());
  t.fcChpx = static_cast<uint32_t>(table.size());
  Append32(table, kTextStart);
  Append32(table, kTextStart + 2 * ccp);
  Append32(table, chpxPage);
  t.fcPapx = static_cast<uint32_t>(table.size());
  t.lcbPapx = static_cast<uint32_t>(plcPapx.size());
  table += plcPapx;
  t.fcClx = static_cast<uint32_t>(table.size());
  table.push_back(0x02);  // the piece table: one piece of UTF-16 text
  Append32(table, 16);
  Append32(table, 0);
  Append32(table, ccp);
  Append16(table, 0);           // piece flags
  Append32(table, kTextStart);  // not compressed: the fc is the byte offset
  Append16(table, 0);           // no property modifier
  t.lcbClx = static_cast<uint32_t>(table.size()) - t.fcClx;
  return t;
}

DocStreams BuildStreams(const std::u16string& chars) {
  static_assert(kFibSize <= kTextStart, "the text must follow the FIB");
  DocStreams d;
  const uint32_t ccp = static_cast<uint32_t>(chars.size());
  const uint32_t fcLim = kTextStart + 2 * ccp;
  d.wd.assign(kTextStart, '\0');
  std::vector<uint32_t> paraLimits;
  for (uint32_t k = 0; k < ccp; ++k) {
    Append16(d.wd, chars[k]);
    if (chars[k] == kCharParagraph) paraLimits.push_back(kTextStart + 2 * (k + 1));
  }
  AlignTo(d.wd, kPage);
  const uint32_t chpxPage = static_cast<uint32_t>(d.wd.size() / kPage);
  d.wd += CharacterPage(kTextStart, fcLim);
  uint32_t papxFirstPage = 0, papxPages = 0;
  std::string plcPapx = AppendParagraphPages(d.wd, paraLimits, fcLim, papxFirstPage, papxPages);
  PadTo(d.wd, kMinWordStream);
  TableLayout t = BuildTable(d.table, ccp, chpxPage, plcPapx);

  WriteFibBase(d.wd, fcLim);
  PutLw(d.wd, kLwCbMac, static_cast<uint32_t>(d.wd.size()));
  PutLw(d.wd, kLwCcpText, ccp);
  PutLw(d.wd, kLwPnChpFirst, chpxPage);
  PutLw(d.wd, kLwCpnBteChp, 1);
  PutLw(d.wd, kLwPnPapFirst, papxFirstPage);
  PutLw(d.wd, kLwCpnBtePap, papxPages);
  PutFcLcb(d.wd, 0, 0, t.lcbStsh);  // fcStshfOrig
  PutFcLcb(d.wd, kFcStshf, 0, t.lcbStsh);
  PutFcLcb(d.wd, kFcPlcfBteChpx, t.fcChpx, 12);
  PutFcLcb(d.wd, kFcPlcfBtePapx, t.fcPapx, t.lcbPapx);
  PutFcLcb(d.wd, kFcClx, t.fcClx, t.lcbClx);
  return d;
}

bool WriteCompoundFile(const std::string& path, const DocStreams& d, std::string& why) {
  GErrorHolder err;
  GsfPtr<GsfOutput> file(gsf_output_stdio_new(path.c_str(), err.out()));
  GsfPtr<GsfOutfile> ole(file ? gsf_outfile_msole_new(file.get()) : nullptr);
  if (!ole) {
    why = "cannot create the output file";
    return false;
  }
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), kWordClassId);
  bool ok = WriteStream(ole.get(), "WordDocument", d.wd) && WriteStream(ole.get(), "1Table", d.table);
  ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
  if (!gsf_output_is_closed(file.get())) ok = gsf_output_close(file.get()) && ok;
  if (!ok) why = "cannot write the output file";
  return ok;
}

}  // namespace

bool WriteDoc(const std::string& path, const std::string& utf8, std::string& why) {
  const std::u16string chars = TextToDocChars(utf8);
  if (chars.size() > 0x0FFFFFFF) {
    why = "the text is too large for a Word document";
    return false;
  }
  return WriteCompoundFile(path, BuildStreams(chars), why);
}

}  // namespace b3p
