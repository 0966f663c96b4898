/*
 * Converts between Word documents and plain text. The two extensions alone pick the direction; for
 * a document input the leading bytes then pick the reader, so a .doc that is really a zip goes to
 * the docx reader. Text input is read as UTF-8 up to a size limit and goes to the writer that the
 * output extension names. The first step that fails ends the conversion with its reason in why.
 */
#include "tools/build_3party/convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "text/text_file_reader.h"
#include "tools/build_3party/doc_reader.h"
#include "tools/build_3party/doc_writer.h"
#include "tools/build_3party/docx_reader.h"
#include "tools/build_3party/docx_writer.h"
#include "tools/build_3party/limits.h"
#include "tools/build_3party/text_output.h"

namespace b3p {
namespace {

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/notes" has no extension, while
  // "/a.b/notes.DOCX" gives "docx".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // of a non-ASCII name can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool IsDocument(const std::string& ext) { return ext == "doc" || ext == "docx"; }

enum class Container { kZip, kOle2, kEmpty, kOther, kUnreadable };

// What the file is, from its first bytes: the extension may lie.
Container Sniff(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Container::kUnreadable;
  unsigned char head[8] = {0};
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n < 0) return Container::kUnreadable;
  if (n == 0) return Container::kEmpty;
  static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The checks on n keep a short file from being judged by bytes that were not read.
  if (n == 8 && std::memcmp(head, kOle, 8) == 0) return Container::kOle2;
  if (n >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return Container::kZip;
  return Container::kOther;
}

bool DocumentToText(const std::string& input, const std::string& output, std::string& why) {
  std::string text;
  switch (Sniff(input)) {
    case Container::kUnreadable:
      why = "the document cannot be opened";
      return false;
    case Container::kEmpty:
      why = "the document is empty";
      return false;
    case Container::kOther:
      why = "not a Word document";
      return false;
    case Container::kZip:
      if (!ReadDocxText(input, text, why)) return false;
      break;
    case Container::kOle2:
      if (!ReadDocText(input, text, why)) return false;
      break;
  }
  return WriteUtf8Text(output, text, why);
}

}  // namespace

Direction DirectionOf(const std::string& input, const std::string& output) {
  std::string in = LowerExtension(input), out = LowerExtension(output);
  // A document going to any other extension, or to none, counts as text output. Document to
  // document, such as .doc to .docx, matches no branch and ends as kUnknown.
  if (IsDocument(in) && !IsDocument(out)) return Direction::kDocumentToText;
  if (!IsDocument(in) && out == "doc") return Direction::kTextToDoc;
  if (!IsDocument(in) && out == "docx") return Direction::kTextToDocx;
  return Direction::kUnknown;
}

bool Convert(const std::string& input, const std::string& output, std::string& why) {
  Direction direction = DirectionOf(input, output);
  if (direction == Direction::kUnknown) {
    why = "cannot tell the direction from the extensions";
    return false;
  }
  if (direction == Direction::kDocumentToText) return DocumentToText(input, output, why);
  std::string text;
  if (!vl::ReadTextFileAsUtf8(input, kMaxTextBytes, text, why)) return false;
  return direction == Direction::kTextToDoc ? WriteDoc(output, text, why)
                                            : WriteDocx(output, text, why);
}

}  // namespace b3p
