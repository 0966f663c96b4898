#include "tools/build_3party/docx_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tools/build_3party/zip_handles.h"

namespace b3p {
namespace {

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

const char kDocumentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body>";
const char kDocumentTail[] =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
    "w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>"
    "</w:body></w:document>";

// XML 1.0 allows tab, LF, CR and everything from U+0020 on but U+FFFE and
// U+FFFF; Word refuses a document holding any other character. The text is
// valid UTF-8 (no surrogates), so control bytes and those two three-byte
// forms are all to check. The bytes at text[i] to drop, 0 when allowed.
size_t DisallowedInXml(const std::string& text, size_t i, size_t end) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 && c != '\t') return 1;
  if (c == 0xEF && i + 2 < end && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
      (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
    return 3;
  }
  return 0;
}

void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += c;
  }
}

// One line as a paragraph: runs of text split by tab elements.
void AppendParagraph(std::string& out, const std::string& text, size_t begin, size_t end) {
  if (begin == end) {
    out += "<w:p/>";
    return;
  }
  out += "<w:p><w:r>";
  bool inText = false;
  for (size_t i = begin; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      if (inText) out += "</w:t>";
      inText = false;
      out += "<w:tab/>";
      continue;
    }
    if (const size_t drop = DisallowedInXml(text, i, end)) {
      i += drop - 1;
      continue;
    }
    if (!inText) out += "<w:t xml:space=\"preserve\">";
    inText = true;
    AppendEscaped(out, static_cast<char>(c));
  }
  if (inText) out += "</w:t>";
  out += "</w:r></w:p>";
}

bool AddPart(zip_t* zip, const char* name, const std::string& data, std::string& why) {
  // The archive copies nothing: the buffers live until zip_close.
  zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
  if (!src) {
    why = "cannot build the document";
    return false;
  }
  if (zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(src);
    why = "cannot build the document";
    return false;
  }
  return true;
}

}  // namespace

std::string TextToDocumentXml(const std::string& utf8) {
  std::string xml = kDocumentHead;
  xml.reserve(utf8.size() * 2 + 1024);
  size_t begin = 0;
  // A trailing line break ends the last paragraph; it opens no new one.
  size_t size = utf8.size();
  if (size > 0 && utf8[size - 1] == '\n') --size;
  while (begin <= size) {
    size_t end = utf8.find('\n', begin);
    if (end == std::string::npos || end > size) end = size;
    size_t lineEnd = end;
    if (lineEnd > begin && utf8[lineEnd - 1] == '\r') --lineEnd;
    AppendParagraph(xml, utf8, begin, lineEnd);
    begin = end + 1;
  }
  xml += kDocumentTail;
  return xml;
}

namespace {

// The mode the output would get if libzip created it under its own name:
// an existing (reserved) file keeps its mode, a new one follows the umask.
mode_t OutputMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteArchive(const std::string& path, const std::string& utf8, std::string& why) {
  int err = 0;
  ZipArchive zip(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!zip) {
    why = "cannot create the output file";
    return false;
  }
  const std::string types = kContentTypes;
  const std::string rels = kPackageRels;
  const std::string document = TextToDocumentXml(utf8);
  if (!AddPart(zip.get(), "[Content_Types].xml", types, why) ||
      !AddPart(zip.get(), "_rels/.rels", rels, why) ||
      !AddPart(zip.get(), "word/document.xml", document, why)) {
    return false;
  }
  if (zip_close(zip.get()) != 0) {
    why = "cannot write the output file";
    return false;
  }
  zip.release();  // closed: nothing left to discard
  return true;
}

}  // namespace

bool WriteDocx(const std::string& path, const std::string& utf8, std::string& why) {
  // libzip writes beside its target under the target's name plus seven
  // characters, which a long (but valid) output name cannot take. The
  // archive is built under a short name in the same folder instead and then
  // renamed onto the output.
  const size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".b3p-XXXXXX";
  const int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create the output file";
    return false;
  }
  close(fd);
  const mode_t mode = OutputMode(path);
  if (!WriteArchive(temp, utf8, why)) {
    unlink(temp.c_str());
    return false;
  }
  if (chmod(temp.c_str(), mode) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    why = "cannot write the output file";
    return false;
  }
  return true;
}

}  // namespace b3p
