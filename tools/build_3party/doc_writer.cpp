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

bool WriteDoc(const std::string& path, const std::string& utf8, std::string& why) {
  const std::u16string chars = TextToDocChars(utf8);
  if (chars.size() > 0x0FFFFFFF) {
    why = "the text is too large for a Word document";
    return false;
  }
  const uint32_t ccp = static_cast<uint32_t>(chars.size());
  const uint32_t fcLim = kTextStart + 2 * ccp;

  std::string wd(kTextStart, '\0');
  for (char16_t c : chars) Append16(wd, c);
  std::vector<uint32_t> paraLimits;
  for (uint32_t k = 0; k < ccp; ++k) {
    if (chars[k] == kCharParagraph) paraLimits.push_back(kTextStart + 2 * (k + 1));
  }

  AlignTo(wd, kPage);
  const uint32_t chpxPage = static_cast<uint32_t>(wd.size() / kPage);
  wd += CharacterPage(kTextStart, fcLim);

  std::string plcPapx, pagesPapx;
  std::vector<uint32_t> firstFcs;
  const uint32_t papxFirstPage = static_cast<uint32_t>(wd.size() / kPage);
  for (size_t first = 0; first < paraLimits.size(); first += kParasPerFkp) {
    size_t last = std::min(paraLimits.size(), first + kParasPerFkp);
    uint32_t fcStart = first == 0 ? kTextStart : paraLimits[first - 1];
    firstFcs.push_back(fcStart);
    wd += ParagraphPage(paraLimits, first, last, fcStart);
  }
  const uint32_t papxPages = static_cast<uint32_t>(firstFcs.size());
  for (uint32_t fc : firstFcs) Append32(plcPapx, fc);
  Append32(plcPapx, fcLim);
  for (uint32_t k = 0; k < papxPages; ++k) Append32(plcPapx, papxFirstPage + k);
  PadTo(wd, kMinWordStream);

  // The table stream: stylesheet, the two property bin tables, the pieces.
  std::string table = Stylesheet();
  const uint32_t fcStsh = 0, lcbStsh = static_cast<uint32_t>(table.size());
  const uint32_t fcChpx = static_cast<uint32_t>(table.size());
  Append32(table, kTextStart);
  Append32(table, fcLim);
  Append32(table, chpxPage);
  const uint32_t fcPapx = static_cast<uint32_t>(table.size());
  table += plcPapx;
  const uint32_t fcClx = static_cast<uint32_t>(table.size());
  table.push_back(0x02);
  Append32(table, 16);
  Append32(table, 0);
  Append32(table, ccp);
  Append16(table, 0);           // piece flags
  Append32(table, kTextStart);  // UTF-16 text (not compressed)
  Append16(table, 0);           // no property modifier
  const uint32_t lcbClx = static_cast<uint32_t>(table.size()) - fcClx;

  WriteFibBase(wd, fcLim);
  PutLw(wd, kLwCbMac, static_cast<uint32_t>(wd.size()));
  PutLw(wd, kLwCcpText, ccp);
  PutLw(wd, kLwPnChpFirst, chpxPage);
  PutLw(wd, kLwCpnBteChp, 1);
  PutLw(wd, kLwPnPapFirst, papxFirstPage);
  PutLw(wd, kLwCpnBtePap, papxPages);
  PutFcLcb(wd, 0, fcStsh, lcbStsh);  // fcStshfOrig
  PutFcLcb(wd, kFcStshf, fcStsh, lcbStsh);
  PutFcLcb(wd, kFcPlcfBteChpx, fcChpx, 12);
  PutFcLcb(wd, kFcPlcfBtePapx, fcPapx, static_cast<uint32_t>(plcPapx.size()));
  PutFcLcb(wd, kFcClx, fcClx, lcbClx);
  static_assert(kFibSize <= kTextStart, "the text must follow the FIB");

  GErrorHolder err;
  GsfPtr<GsfOutput> file(gsf_output_stdio_new(path.c_str(), err.out()));
  if (!file) {
    why = "cannot create the output file";
    return false;
  }
  GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(file.get()));
  if (!ole) {
    why = "cannot create the output file";
    return false;
  }
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), kWordClassId);
  bool ok = WriteStream(ole.get(), "WordDocument", wd) && WriteStream(ole.get(), "1Table", table);
  ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
  if (!gsf_output_is_closed(file.get())) ok = gsf_output_close(file.get()) && ok;
  if (!ok) why = "cannot write the output file";
  return ok;
}

}  // namespace b3p
