#pragma once
// Offsets and flags of the Word 97-2003 file information block (FIB) that
// both the reader and the writer use.
#include <cstddef>
#include <cstdint>

namespace b3p {

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kNFibWord97 = 0x00C1;

// FibBase flags at offset 0x0A.
constexpr uint16_t kFlagComplex = 0x0004;
constexpr uint16_t kFlagEncrypted = 0x0100;
constexpr uint16_t kFlagWhichTable = 0x0200;  // set: the table stream is "1Table"
constexpr uint16_t kFlagExtChar = 0x1000;
constexpr uint16_t kFlagObfuscated = 0x8000;

constexpr size_t kFibFlags = 0x0A;
constexpr size_t kFibBaseSize = 0x20;  // then csw and fibRgW

// Index of (fc, lcb) pairs in fibRgFcLcb97.
enum FcLcbIndex : size_t {
  kFcStshf = 1,
  kFcPlcfBteChpx = 12,
  kFcPlcfBtePapx = 13,
  kFcClx = 33,
};

// Index of 32-bit fields in fibRgLw97.
enum LwIndex : size_t {
  kLwCbMac = 0,
  kLwCcpText = 3,
  kLwPnChpFirst = 12,
  kLwCpnBteChp = 13,
  kLwPnPapFirst = 15,
  kLwCpnBtePap = 16,
};

// Characters with a meaning of their own in the document text.
enum DocChar : char16_t {
  kCharCellMark = 0x07,
  kCharTab = 0x09,
  kCharLineBreak = 0x0B,
  kCharPageBreak = 0x0C,
  kCharParagraph = 0x0D,
  kCharColumnBreak = 0x0E,
  kCharFieldBegin = 0x13,
  kCharFieldSeparator = 0x14,
  kCharFieldEnd = 0x15,
  kCharNonBreakingHyphen = 0x1E,
  kCharOptionalHyphen = 0x1F,
};

}  // namespace b3p
