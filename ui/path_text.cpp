/*
 * Converts file names between bytes and UTF-16 so that PathBytes undoes PathText, even for bytes
 * that are not UTF-8. The Shown functions are for display only: their escaped result no longer
 * names the file.
 */
#include "ui/path_text.h"

#include "support/shown_text.h"
#include "support/strings.h"

namespace vlui {
namespace {

constexpr char16_t kByteBase = 0xDC00;

}  // namespace

QString PathText(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t n = vl::Utf8SequenceAt(bytes, i, &cp);
    // Not valid UTF-8 here: byte 0xFF becomes U+DCFF, and decoding resumes at the very next byte.
    if (n == 0) {
      out += QChar(static_cast<char16_t>(kByteBase + static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    if (QChar::requiresSurrogates(cp)) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string PathBytes(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    // Real pairs must be tested first, as their low half can look like a carried byte: U+1F480 is
    // D83D DC80, and DC80 alone would become byte 0x80.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      vl::AppendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
      ++i;
    } else if (u >= kByteBase + 0x80 && u <= kByteBase + 0xFF) {
      out += static_cast<char>(u - kByteBase);
    } else if (QChar::isSurrogate(u)) {
      vl::AppendUtf8(out, 0xFFFD);  // a stray half of a pair: no name holds one
    } else {
      vl::AppendUtf8(out, u);
    }
  }
  return out;
}

QStringList PathArguments(int argc, char** argv) {
  QStringList out;
  for (int i = 1; i < argc && argv[i]; ++i) out << PathText(argv[i]);
  return out;
}

QString ShownName(const std::string& bytes) { return QString::fromStdString(vl::ShownText(bytes)); }

QString ShownPath(const QString& text) { return ShownName(PathBytes(text)); }

}  // namespace vlui
